#pragma once
// The invitation center: a layer over the main menu listing the room invitations the player
// received (`allInvitersData`, records "name|value1|value2|pictureAddress"), each row with the
// inviter's round photo, name and accept and decline buttons. Answering removes the invitation
// here and from the menu's badge; accepting then opens the private or professional rooms, as
// the backend says the room is. The loading overlay stays until every photo has answered.
#include <memory>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/TableView.h"

namespace qe {
class HttpClient;
class HttpResponse;
}  // namespace qe

class InvitationCenter : public qe::Layer,
                         public qe::TableViewDataSource,
                         public qe::TableViewDelegate {
  public:
    static InvitationCenter* create();
    static qe::Scene* scene();
    // The invitation center on show (nullptr once it is gone).
    static InvitationCenter* getInstance();
    bool init() override;
    ~InvitationCenter() override;

    void setBackground();
    void initTableView();
    qe::Size cellSizeForTable(qe::TableView* table) override;
    qe::TableViewCell* tableCellAtIndex(qe::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(qe::TableView* table) override;
    void tableCellTouched(qe::TableView*, qe::TableViewCell*) override {}

    // The inviter's photo of row `index` in its frame ("sir.png" until it arrives).
    qe::Sprite* playerPhoto(int index);
    void loadImage(qe::HttpClient* client, qe::HttpResponse* response);
    void finishLoading();
    void acceptBtnClick(qe::Ref* sender);
    void declineBtnClick(qe::Ref* sender);
    void gotoRooms(bool privateRoom);
    void backScreen(qe::Ref* sender);
    void doNothing(qe::Ref*) {}

    static constexpr int kLoadingTag = 98;
    static constexpr int kLoadingZ = 1000;
    static constexpr int kAcceptTag = 1;
    static constexpr int kDeclineTag = 2;
    static constexpr int kNameTag = 3;
    static constexpr int kFrameTag = 4;

    qe::TableView* tableView = nullptr;
    qe::Label* noInvitationsLabel = nullptr;
    // One photo per invitation, in list order, and the request that fills it.
    struct Photo {
        int request = -1;
        qe::RefPtr<qe::Sprite> sprite;
    };
    std::vector<Photo> photos;
    int answers = 0;
    int requests = 0;
    int cellCounter = 0;

  private:
    // Answers invitation `index` with `status`; false when there is no such invitation.
    bool answer(int index, const char* status, bool& privateRoom);
    void updateBadge();
    void close();

    float listTop_ = 0;
    std::shared_ptr<InvitationCenter*> self_;
};
