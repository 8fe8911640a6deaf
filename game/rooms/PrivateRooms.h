#pragma once
// The rooms screen: the player's private or professional rooms (`isProRoom`) in a table, one
// cell per record of `roomNameAndIds` with the title, whether its match has started, the six
// members and their round photos, and, for the rooms the local player created, the start-match
// and settings buttons. It creates rooms for coins through its pop-up, opens the player picker
// for an empty room and a room's match for any other (renewing an expired room first when the
// player agrees, the loading overlay up until the backend's answer comes). Member photos are
// fetched once per game-service id and kept in the shared image cache. Every rooms list the
// backend sends (its answers, and the lists that follow a change another member made) is shown
// in place: the screen stays, its pop-ups and layers too. PrivateRooms.cpp builds it,
// PrivateRoomsPictures.cpp fetches the photos, PrivateRoomsMatch.cpp opens a room.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/TableView.h"

namespace qe {
class HttpClient;
class HttpResponse;
class Texture2D;
}  // namespace qe

class PrivateRooms : public qe::Layer,
                     public qe::TableViewDataSource,
                     public qe::TableViewDelegate,
                     public qe::EditBoxDelegate {
  public:
    static qe::Scene* scene();
    static PrivateRooms* create();
    // The rooms screen on show (nullptr once it is gone).
    static PrivateRooms* getInstance();
    bool init() override;
    ~PrivateRooms() override;

    // Releases the rows of `roomsPlayerSprites` and makes one row of six retained "sir.png"
    // sprites for each of `rooms` rooms (none for 0).
    static void resetPlayerSprites(size_t rooms);

    // Controls.
    void backScreen(qe::Ref* sender);
    void createRoomsBtnClicked(qe::Ref* sender);
    void saveRoomButtonClicked(qe::Ref* sender);
    void OKBtnClicked(qe::Ref* sender);
    void doNothing(qe::Ref* sender);   // the pop-up's blocker: closes it
    void doNothing1(qe::Ref* sender);  // the pop-up's panel: swallows the touch
    void startmatch(qe::Ref* sender);
    void roomSettingsBtn(qe::Ref* sender);
    // Opens the viewer of the room's finished matches, for every member.
    void replaysBtn(qe::Ref* sender);
    // "Yes" to renewing an expired room.
    void yesBtnClicked(qe::Ref* sender);

    void editBoxReturn(qe::EditBox* box) override;

    // The table.
    qe::Size cellSizeForTable(qe::TableView* table) override;
    qe::TableViewCell* tableCellAtIndex(qe::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(qe::TableView* table) override;
    void tableCellTouched(qe::TableView* table, qe::TableViewCell* cell) override;
    void reloadTable();

    // Observers and the work they schedule.
    void removeLoadingLayer(qe::Ref* object);
    // REQUEST_REFUSED: a refused room creation ("room") stops waiting for the room.
    void creationRefused(qe::Ref* object);
    void reloadAllRoomData(qe::Ref* object);
    void reloadScene(qe::Ref* object);
    void removeAndInit(qe::Ref* object);
    void reloadAllRoom(float dt);
    void startMultiplayer(float dt);

    // Member photos.
    void hitImgUrl();
    void loadImage(qe::HttpClient* client, qe::HttpResponse* response);
    void placeImage(int slot, qe::Texture2D* texture);
    void allImgesLoded(float dt);
    void reloadThis(float dt);
    void pictureTimeOut(float dt);

    // Opening a room.
    void openRoom(ssize_t index);
    void letsMatch(int index, int acceptedCount);
    void setMatchPerameters(int acceptedCount);
    void startGameplay(float dt);
    // The renewal's answer did not come in time.
    void renewTimeOut(float dt);

    static constexpr int kPlayersLoadingTag = 100;
    static constexpr int kCreateLoadingTag = 101;
    static constexpr int kPictureLoadingTag = 1999;
    static constexpr int kRenewLoadingTag = 102;
    static constexpr int kEditBoxTag = 999;
    static constexpr int kConfirmZ = 1001;
    static constexpr int kPickerZ = 1003;
    static constexpr int kTitleMaxLength = 14;
    static constexpr double kPictureTimeOut = 30;
    // How long the player waits for the backend's answer to a renewal.
    static constexpr float kRenewTimeOut = 10;
    // Children of a cell's background.
    static constexpr int kTitleTag = 10;
    static constexpr int kButtonsTag = 11;
    static constexpr int kStartTag = 12;
    static constexpr int kSettingsTag = 13;
    static constexpr int kReplaysTag = 14;
    static constexpr int kMatchStartedTag = 15;  // "Match started", beside the buttons
    static constexpr int kNameTag = 20;          // + seat (1 to 6)
    static constexpr int kFrameTag = 30;         // + seat
    static constexpr int kBackgroundTag = 40;

    std::string roomTitle;
    // The create-room pop-up.
    qe::Menu* popUpBlocker = nullptr;
    qe::Sprite* popUpPanel = nullptr;
    qe::Label* popUpLabel = nullptr;
    qe::Sprite* titleFrame = nullptr;
    qe::EditBox* titleBox = nullptr;
    qe::MenuItem* saveButton = nullptr;
    qe::MenuItem* okButton = nullptr;
    // The screen.
    qe::Label* noRoomsLabel = nullptr;
    qe::MenuItem* createButton = nullptr;
    qe::TableView* tableView = nullptr;
    // Photos: the next slot asked for, photos placed, requests sent and answered.
    int nextSlot = 0;
    int picturesPlaced = 0;
    int requestsSent = 0;
    int requestsAnswered = 0;

  private:
    void buildScreen();
    void buildHeader();
    void initTableView();
    void createRoomPopUp();
    void showPopUp(bool shown);
    void showTitleEntry(bool shown);
    void fillCell(qe::Node* background, ssize_t idx);
    void showLoading(int kind, int tag);
    void toMainMenu();
    // The row touch's last step: the accepted-count check, then the match.
    void openMatch(int index, int acceptedCount);
    void stopWork();
    // The backend's rooms list, shown in place: the photo rows made again, the table reloaded.
    void showRooms();
    // A rooms list came while a renewal was awaited: it tells whether the renewal took.
    void renewalAnswered();

    std::string localServiceId_;
    float listTop_ = 0;
    std::string expiredRoom_;   // the room the renewal pop-up asks about
    std::string renewingRoom_;  // the room whose renewal is awaited
    bool matchStarting_ = false;
    bool quietPictures_ = false;  // photos of a list shown in place come without the overlay
    // Slots waiting for a photo already asked for, by game-service id.
    std::unordered_map<std::string, std::vector<int>> waiting_;
    // Lets photos that answer after the screen is gone find out.
    std::shared_ptr<PrivateRooms*> self_;
};
