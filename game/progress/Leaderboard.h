#pragma once
// The leaderboard: rank, circular photo, name and experience of the players the backend
// returns, ten rows a page up to a hundred. Reaching the last row asks for the next page (one
// request at a time); photos are downloaded once and kept in the shared image cache. The main
// menu adds it at the origin, z 100.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/TableView.h"

namespace qe {
class HttpClient;
class HttpResponse;
}  // namespace qe

class LeaderboardSection : public qe::Layer,
                           public qe::TableViewDataSource,
                           public qe::TableViewDelegate {
  public:
    static LeaderboardSection* create();
    static qe::Scene* scene();
    // The leaderboard built last (nullptr once it is gone).
    static LeaderboardSection* getInstance();
    bool init() override;
    ~LeaderboardSection() override;
    void initTableView();

    // The table's data source and delegate.
    qe::Size cellSizeForTable(qe::TableView* table) override;
    qe::TableViewCell* tableCellAtIndex(qe::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(qe::TableView* table) override;
    void tableCellTouched(qe::TableView* table, qe::TableViewCell* cell) override;

    // Loading: the notification, the rows, one photo, the scroll after a further page.
    void reloadLeaderboard(qe::Ref* object);
    void recivedLeaderoardData(float delay);
    void loadImage(qe::HttpClient* client, qe::HttpResponse* response);
    void delayedLoading(float delay);
    // The photo frame of row `index`: the row's photo in a circle, or "sir.png".
    qe::Sprite* playerPhoto(ssize_t index);

    void gotoMainMenuBtnCliked(qe::Ref* sender);
    void doNothing(qe::Ref*) {}

    static constexpr int kLoadingTag = 89;
    static constexpr int kLoadingZ = 100;
    static constexpr int kMaxRows = 100;
    static constexpr int kFrameTag = 232;
    static constexpr int kRankTag = 789;
    static constexpr int kNameTag = 242;
    static constexpr int kStarTag = 252;
    static constexpr int kXpTag = 262;
    static constexpr int kClipTag = 456;   // roundphoto::kClipTag
    static constexpr int kPhotoTag = 888;  // roundphoto::kPhotoTag

    std::vector<std::string> rows;
    int rowsHeld = 0;
    float listTop = 0;   // the bottom of the header, where the list ends
    float rankRoom = 0;  // widths a row's rank and name may take
    float nameRoom = 0;
    int pageSize = 10;
    bool pageRequested = false;
    int photosDone = 0;
    // Rows whose photos have been asked for: a second reply for the same page (the data
    // notice and hideLoading both post "LEADER_BOARD_DATA") starts nothing again, so each
    // page ends once.
    size_t rowsStarted = 0;
    bool closing = false;
    qe::TableView* tableView = nullptr;

  private:
    void finishPage();
    void showLoading();
    // Stores `sprite` (retained) as the photo of row `index`, releasing the one it replaces.
    static void keepPhoto(size_t index, qe::Sprite* sprite);
    // Lets downloads that answer after the layer is gone find out.
    std::shared_ptr<LeaderboardSection*> self_;
};
