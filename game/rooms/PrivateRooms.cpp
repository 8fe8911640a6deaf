// The rooms screen's construction: header, rooms table and its cells, the create-room pop-up,
// the observers and the ways back to the main menu. Photos and opening a room live in
// PrivateRoomsPictures.cpp and PrivateRoomsMatch.cpp.
#include "game/rooms/PrivateRooms.h"

#include "engine/base/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Transition.h"
#include "game/core/KXGameplay.h"
#include "game/core/Prices.h"
#include "game/online/KXWrapper.h"
#include "game/online/ParseX_Android.h"
#include "game/rooms/PlayerSeletionLayer.h"
#include "game/rooms/RoomRecords.h"
#include "game/rooms/RoomsKit.h"
#include "game/screens/CustomPopUP.h"
#include "game/screens/KXMainMenu.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/LoadingScene.h"
#include "game/screens/RoundPhoto.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

// Set by init and cleared by the destructor. Code that may run after the screen has gone, such as
// the pop-up confirmation set in init, asks getInstance() and checks for nullptr instead of
// keeping a pointer of its own.
PrivateRooms* gInstance = nullptr;

constexpr const char* kCellPicture = "UI/roomCell.png";
constexpr qe::Color3B kPlainName{255, 255, 255};
constexpr float kPhotoScale = 0.75f;
constexpr float kButtonScale = 0.8f;
constexpr qe::Color3B kStartedColour{130, 230, 130};
// Keys of scheduled work.
constexpr const char* kReloadAll = "reloadAllRoom";
constexpr const char* kStartMultiplayer = "startMultiplayer";
constexpr const char* kPictureTimeOutKey = "pictureTimeOut";
// A list that comes while photos asked for by slot are unanswered waits this long, again and
// again, for their answers: they land in the slots of the list that asked for them.
constexpr float kReloadRetry = 0.25f;

// Builds a sprite just to read the row picture's unscaled size. The fixed size stands in when the
// picture cannot be loaded, so rows still have a height and the table can be laid out.
qe::Size cellPictureSize() {
    qe::Sprite* s = qe::Sprite::create(kCellPicture);
    return s ? s->getContentSize() : qe::Size{400, 72.5f};
}

}  // namespace

// The scene is returned even when the layer could not be created; it is then empty, not nullptr.
qe::Scene* PrivateRooms::scene() {
    qe::Scene* s = qe::Scene::create();
    if (PrivateRooms* layer = PrivateRooms::create()) s->addChild(layer);
    return s;
}

PrivateRooms* PrivateRooms::create() {
    return qe::createAutoreleased<PrivateRooms>();
}

PrivateRooms* PrivateRooms::getInstance() {
    return gInstance;
}

// Cuts the ties through which others could still call this object: the observers capture `this`,
// and the edit box and the table hold it as delegate and data source.
PrivateRooms::~PrivateRooms() {
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    // Holders of a copy of self_ read nullptr from here on instead of a dangling pointer. self_
    // itself is empty when init stopped before making it.
    if (self_) *self_ = nullptr;
    if (titleBox) titleBox->setDelegate(nullptr);
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
    // A newer rooms screen may have registered itself before this one is destroyed; its
    // registration must survive.
    if (gInstance == this) gInstance = nullptr;
}

// Rebuilds the shared photo table with one row per room and kSeats placeholder sprites per row; 0
// just empties it. The table owns one reference to each sprite, so the old ones are released
// before the rows are cleared, or they would leak.
void PrivateRooms::resetPlayerSprites(size_t rooms) {
    auto& rows = KXSharedData::getSharedInstance()->roomsPlayerSprites;
    for (auto& row : rows)
        for (qe::Sprite* s : row)
            if (s) s->release();
    rows.clear();
    for (size_t room = 0; room < rooms; ++room) {
        std::vector<qe::Sprite*> row;
        for (size_t seat = 0; seat < rooms::kSeats; ++seat) {
            qe::Sprite* s = qe::Sprite::create(roundphoto::kNoPhoto);
            // The vector stores plain pointers, so this retain is what keeps the sprite alive
            // between frames. It pairs with the release at the top of this method.
            if (s) s->retain();
            // Pushed even when it is nullptr, so that a seat's position in the row stays its
            // index; readers must therefore check the entry.
            row.push_back(s);
        }
        rows.push_back(std::move(row));
    }
}

bool PrivateRooms::init() {
    if (!qe::Layer::init()) return false;
    gInstance = this;
    self_ = std::make_shared<PrivateRooms*>(this);
    // The handler captures nothing and looks the screen up when it is called, so it does nothing
    // if it outlives this screen.
    CustomPopUP::confirmations().room = [] {
        if (PrivateRooms* rooms = PrivateRooms::getInstance()) rooms->yesBtnClicked(nullptr);
    };
    buildScreen();
    return true;
}

// Puts the members into a known empty state, then builds the parts. The pointers are cleared first
// because the helpers treat nullptr as "not built" and skip that part.
void PrivateRooms::buildScreen() {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    shared->loadedUrls.clear();
    shared->roomPlayerTextures.clear();
    // These counters and waiting_ belong to one round of photo requests and are reset together;
    // showRooms does the same for a new list. reloadAllRoom compares the sent and answered counts
    // to tell whether a round is over.
    nextSlot = picturesPlaced = requestsSent = requestsAnswered = 0;
    waiting_.clear();
    popUpBlocker = nullptr;
    popUpPanel = nullptr;
    popUpLabel = nullptr;
    titleFrame = nullptr;
    titleBox = nullptr;
    saveButton = okButton = createButton = nullptr;
    noRoomsLabel = nullptr;
    tableView = nullptr;
    expiredRoom_.clear();
    renewingRoom_.clear();
    matchStarting_ = false;
    // Read before the table is built, because fillCell compares it with a room's creator to choose
    // the buttons.
    localServiceId_ = ParseX_Android::shared()->getGCenterID();
    // A list that changed since the main menu made the photo rows gets rows of its own.
    if (shared->roomsPlayerSprites.size() != shared->roomNameAndIds.size())
        resetPlayerSprites(shared->roomNameAndIds.size());

    // The callbacks hold a plain `this`. The destructor removes them, and stopWork does so
    // earlier, when the screen is being left.
    qe::NotificationCenter& centre = qe::NotificationCenter::getInstance();
    centre.addObserver(
        this, [this](qe::Ref* o) { removeLoadingLayer(o); }, "NOTIF_GET_ALL_PLAYERS");
    centre.addObserver(
        this, [this](qe::Ref* o) { reloadAllRoomData(o); }, "NOTIF_All_PRIVATE_ROOM_NAME_IDS");
    centre.addObserver(
        this, [this](qe::Ref* o) { reloadScene(o); }, "INVITE_ACCEPTED");
    centre.addObserver(
        this, [this](qe::Ref* o) { removeAndInit(o); }, "DISTRIBUTE_CARDS");
    centre.addObserver(
        this, [this](qe::Ref* o) { creationRefused(o); }, "REQUEST_REFUSED");

    // Must come before initTableView: it works out listTop_, the upper edge of the table.
    buildHeader();
    initTableView();
    createRoomPopUp();
    hitImgUrl();
    scheduleOnce([this](float dt) { pictureTimeOut(dt); }, static_cast<float>(kPictureTimeOut),
                 kPictureTimeOutKey);
}

// Lays the header out from the top down: the button row with the title between, then the
// separator. What remains below is handed on in listTop_.
void PrivateRooms::buildHeader() {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    const float scale = screenScale();
    const qe::Vec2 o = origin();
    const qe::Vec2 mid = centre();
    const qe::Size vis = visible();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    addCover(this, "main_bg.png", -1);

    // Back in the top-left corner (as on every screen), create room in the top-right one.
    const float margin = 4 * scale;
    // The starting values stand for missing buttons: without a picture the row has no height and
    // the title may reach towards that screen edge.
    float rowHeight = 0, backRight = o.x, createLeft = o.x + vis.width;
    const std::string back = localized("UI/back.png");
    if (auto* b = ui->nodeButtonItemSprite(back, back, "", scale, scale, 0, 0,
                                           [this](qe::Ref* s) { backScreen(s); })) {
        // getContentSize is unscaled, so it is multiplied by the scale here. The item is placed by
        // its middle, hence the half sizes below.
        const qe::Size sz = b->getContentSize() * scale;
        b->setPosition(o.x + margin + sz.width / 2, top() - margin - sz.height / 2);
        backRight = o.x + margin + sz.width;
        rowHeight = std::max(rowHeight, sz.height);
        addChild(roomskit::menuOf(b), 5);
    }
    const std::string create = localized("UI/create-room.png");
    createButton = ui->nodeButtonItemSprite(create, create, "", scale, scale, 0, 0,
                                            [this](qe::Ref* s) { createRoomsBtnClicked(s); });
    if (createButton) {
        const qe::Size sz = createButton->getContentSize() * scale;
        createButton->setPosition(o.x + vis.width - margin - sz.width / 2,
                                  top() - margin - sz.height / 2);
        createLeft = o.x + vis.width - margin - sz.width;
        rowHeight = std::max(rowHeight, sz.height);
        addChild(roomskit::menuOf(createButton), 5);
    }
    // The middle of the row as high as its taller button. Both buttons hang from the same upper
    // edge, so a lower one sits slightly above this line.
    const float rowY = top() - margin - rowHeight / 2;
    const char* titleKey = shared->isProRoom ? "Professional Rooms" : "Private Rooms";
    if (qe::Label* title = ui->nodeLabel(localized(titleKey), kGold, kBold, 15, mid.x, rowY)) {
        title->setAnchorPoint({0.5f, 0.5f});
        // Between the two buttons, centred on the screen.
        const float room = 2 * std::min(mid.x - backRight, createLeft - mid.x) - 2 * margin;
        // The title stays centred, so the narrower side counts twice. With the middle at 240, the
        // back button ending at 60, the create button starting at 400 and a margin of 4, the width
        // is 2 * 160 - 8 = 312.
        fitWidth(title, room);
        addChild(title, 5);
    }
    // One margin above the row and one below it. With the top at 320, a margin of 4 and a row 30
    // high this gives 282; a separator 4 high then lowers it to 282 - 4 - 2 = 276.
    listTop_ = top() - 2 * margin - rowHeight;
    // Created at y 0 because its height is needed to place it; it is then hung right under the
    // row.
    if (qe::Sprite* line = ui->nodeSprite("UI/starSeparator.png", scale, scale, mid.x, 0)) {
        const float h = line->getContentSize().height * scale;
        line->setPositionY(listTop_ - h / 2);
        addChild(line, 5);
        listTop_ -= h + margin / 2;
    }

    // Made even when there are rooms, and merely hidden, since reloadTable and creationRefused
    // switch it later as the list empties or fills. It stands halfway between the screen's bottom
    // and the header.
    noRoomsLabel = ui->nodeLabel(localized("You don't have rooms,Click create Button to add one"),
                                 kGold, kBold, 12, mid.x, (o.y + listTop_) / 2);
    if (noRoomsLabel) {
        noRoomsLabel->setAnchorPoint({0.5f, 0.5f});
        noRoomsLabel->setDimensions(0.8f * vis.width, 0);
        noRoomsLabel->setHorizontalAlignment(qe::TextHAlignment::CENTER);
        noRoomsLabel->setVisible(shared->roomNameAndIds.empty());
        addChild(noRoomsLabel, 5);
    }
}

// ---- the rooms table ------------------------------------------------------------------------

void PrivateRooms::initTableView() {
    // The table does not exist yet; cellSizeForTable ignores its argument, so nullptr will do.
    const qe::Size cell = cellSizeForTable(nullptr);
    tableView = roomskit::listTable(this, 3, this, this, cell.width, cell.height, listTop_,
                                    origin().y + 2 * screenScale());
}

// Call this after the shared room list changes: it refreshes the rows and the "no rooms" message
// together, so the two agree.
void PrivateRooms::reloadTable() {
    if (tableView) tableView->reloadData();
    if (noRoomsLabel)
        noRoomsLabel->setVisible(KXSharedData::getSharedInstance()->roomNameAndIds.empty());
}

qe::Size PrivateRooms::cellSizeForTable(qe::TableView*) {
    return cellPictureSize() * screenScale();
}

ssize_t PrivateRooms::numberOfCellsInTableView(qe::TableView*) {
    // Counts the shared list as it is now, not a copy taken when the table was loaded; this is why
    // fillCell checks its index again.
    return static_cast<ssize_t>(KXSharedData::getSharedInstance()->roomNameAndIds.size());
}

// Reused cells still carry the previous room's children, so the cell is cleared and built anew
// each time. Nothing about a room is kept in the cell between fills.
qe::TableViewCell* PrivateRooms::tableCellAtIndex(qe::TableView* table, ssize_t idx) {
    qe::TableViewCell* cell = table->dequeueCell();
    if (!cell) cell = qe::TableViewCell::create();
    roomskit::clearCell(cell);
    qe::Sprite* background =
        KXResouceHelper::getSharedInstance()->nodeSprite(kCellPicture, 1, 1, 0, 0);
    // An empty sprite takes the picture's place so that fillCell still has a node to add to.
    if (!background) background = qe::Sprite::create();
    // With the anchor in the corner the scaling grows from the cell's origin. The children inherit
    // the scale, which lets fillCell work in unscaled picture points.
    background->setAnchorPoint({0, 0});
    background->setScale(screenScale());
    cell->addChild(background, 0, kBackgroundTag);
    fillCell(background, idx);
    return cell;
}

// One room: the title and the creator's buttons along the top, six member slots below, each
// a round photo over its name. Laid out left to right in the picture's own points, mirrored
// for Arabic.
void PrivateRooms::fillCell(qe::Node* background, ssize_t idx) {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    // An index past the list leaves the bare background; the shared list may have become shorter
    // since the table last counted it.
    if (idx < 0 || static_cast<size_t>(idx) >= shared->roomNameAndIds.size()) return;
    const rooms::RoomRecord room =
        rooms::parseRoom(shared->roomNameAndIds[static_cast<size_t>(idx)]);
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    const qe::Size cs = background->getContentSize();
    const float pad = 0.02f * cs.width;
    const float topRowY = 0.84f * cs.height;

    // The buttons at the far end of the top row: the finished matches (every member's), then
    // the creator's settings and start.
    const bool creator = rooms::createdBy(room, localServiceId_);
    shared->isMaster = creator;
    shared->isRoomCreator = creator;
    qe::Menu* buttons = roomskit::menuOf(nullptr);
    // The right edge still free in the top row; it moves left as things are placed. In a row 400
    // wide pad is 8, so it starts at 392. A button 50 wide at scale 0.8 takes 40: its middle is at
    // 372 and the next edge is 344.
    float right = cs.width - pad;
    struct Button {
        const std::string picture;
        int tag;
        void (PrivateRooms::*handler)(qe::Ref*);
    };
    for (const Button& b :
         {Button{"UI/room_replays.png", kReplaysTag, &PrivateRooms::replaysBtn},
          Button{"UI/room_settings_btn.png", kSettingsTag, &PrivateRooms::roomSettingsBtn},
          Button{localized("UI/startMatch.png"), kStartTag, &PrivateRooms::startmatch}}) {
        // Copied because `b` refers to an element of a temporary list that is gone by the time the
        // button is pressed.
        auto handler = b.handler;
        auto* item =
            ui->nodeButtonItemSprite(b.picture, b.picture, "", kButtonScale, kButtonScale, 0,
                                     topRowY, [this, handler](qe::Ref* s) { (this->*handler)(s); });
        // A button without a picture takes no space; one that is hidden below does, so the others
        // keep the same places in all rows.
        if (!item) continue;
        const float w = item->getContentSize().width * kButtonScale;
        item->setPositionX(right - w / 2);
        right -= w + pad;
        item->setTag(b.tag);
        // The handler receives just the pressed item, and the tag tells the kind of button, so the
        // row index travels in the name.
        item->setName(std::to_string(idx));
        // Finished matches are every member's to watch; the rest is the creator's. A room
        // listed by its header alone has nobody but its creator, who may still rename or
        // delete it.
        const bool alone = room.members.empty();
        // A member who did not create the room thus sees the replays button alone, while its
        // creator sees all three.
        item->setVisible(b.tag == kReplaysTag    ? !alone
                         : b.tag == kSettingsTag ? creator || alone
                                                 : creator);
        buttons->addChild(item);
    }
    background->addChild(buttons, 2, kButtonsTag);

    // A room whose match the creator has dealt says so, beside the buttons.
    if (!room.members.empty() && ParseX_Android::shared()->checkIfMatchExist(room.id, idx)) {
        if (qe::Label* l = ui->nodeLabel(localized("Match started"), kStartedColour, kBold, 9,
                                         right, topRowY)) {
            l->setAnchorPoint({1, 0.5f});
            ellipsize(l, 0.3f * cs.width);
            // Measured after ellipsize, so the shortened width is what the title loses.
            right -= l->getContentSize().width + pad;
            background->addChild(l, 1, kMatchStartedTag);
        }
    }

    char title[256];
    // snprintf ends the text within the buffer, cutting a longer title to 255 bytes.
    std::snprintf(title, sizeof title, "%s", room.title.c_str());
    if (qe::Label* l = ui->nodeLabel(title, kGold, kBold, 15, pad, topRowY)) {
        l->setAnchorPoint({0, 0.5f});
        // The title starts at pad and stops one pad before whatever stands to its right: with
        // right at 344 and pad 8 it may be 328 wide and ends at 336.
        ellipsize(l, right - 2 * pad);
        background->addChild(l, 1, kTitleTag);
    }

    // Six member slots across the row under the title: a round photo over the name.
    const float slotWidth = (cs.width - 2 * pad) / rooms::kSeats;
    const auto& sprites = shared->roomsPlayerSprites;
    // Seats count from 1 here because the frame and name tags are a base plus the seat; the lists
    // are indexed by seat - 1. Members beyond kSeats are not drawn.
    for (size_t seat = 1; seat <= rooms::kSeats; ++seat) {
        const rooms::RoomMember* member =
            seat <= room.members.size() ? &room.members[seat - 1] : nullptr;
        // The middle of the seat's slot. In a row 400 wide with pad 8 and six seats a slot is 64
        // wide, so seat 1 is centred on 40 and seat 6 on 360.
        const float slotMid = pad + (static_cast<float>(seat) - 0.5f) * slotWidth;
        const size_t row = static_cast<size_t>(idx);
        // Both indices are checked because the room list can change before showRooms sizes the
        // photo rows to match, and a cell may be filled in between.
        qe::Sprite* held = row < sprites.size() && seat - 1 < sprites[row].size()
                               ? sprites[row][seat - 1]
                               : nullptr;
        // Takes the texture and not the held sprite: the sprite stays in the shared table, while
        // the cell gets a frame of its own that can be thrown away with it.
        qe::Sprite* frame =
            roundphoto::framed(held && member ? held->getTexture() : nullptr, kPhotoScale);
        // Shifted left by half the scaled width, so x is the frame's left edge: a frame 60 wide at
        // scale 0.75 moves 22.5, from 40 to 17.5.
        frame->setPosition(slotMid - frame->getContentSize().width * kPhotoScale / 2,
                           0.15f * cs.height);
        // Empty seats keep a hidden frame and a blank name, so the child tags exist for all seats
        // of a filled row.
        frame->setVisible(member != nullptr);
        background->addChild(frame, 1, kFrameTag + static_cast<int>(seat));
        const std::string name = member ? member->name() : std::string(" ");
        const bool accepted = member && member->accepted();
        if (qe::Label* l = ui->nodeLabel(name, accepted ? kGold : kPlainName, kBold, 8, slotMid,
                                         0.09f * cs.height)) {
            l->setAnchorPoint({0.5f, 0.5f});
            ellipsize(l, slotWidth - 4);
            background->addChild(l, 1, kNameTag + static_cast<int>(seat));
        }
    }
    // Comes last, when the children have their left-to-right places; one added after it would not
    // be mirrored.
    if (arabic()) mirrorRow(background, cs.width);
}

// ---- the create-room pop-up -----------------------------------------------------------------

void PrivateRooms::createRoomPopUp() {
    // Builds the pop-up once and leaves it hidden; showPopUp and showTitleEntry then only switch
    // parts on and off. The save and OK buttons share one spot, as they are never shown together.
    const float scale = screenScale();
    const qe::Vec2 mid = centre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    const char* panelPicture = "UI/newRoomPopUp.png";
    popUpBlocker = roomskit::popUpBlocker(
        "ipad1.png", scale, false, panelPicture, scale, [this](qe::Ref* s) { doNothing(s); },
        [this](qe::Ref* s) { doNothing1(s); });
    // The blocker and the panel at 101 lie over the header and the table, but under the loading
    // overlays at 1000.
    addChild(popUpBlocker, 100);
    popUpPanel = ui->nodeSprite(panelPicture, scale, scale, mid.x, mid.y);
    if (!popUpPanel) {
        // Keeps the rest of the method working without the picture: the label, the box and the
        // buttons need a parent.
        popUpPanel = qe::Sprite::create();
        popUpPanel->setPosition(mid);
    }
    addChild(popUpPanel, 101);
    const qe::Size ps = popUpPanel->getContentSize();

    popUpLabel = ui->nodeLabel(localized("Enter a room title"), kBrown, kBold, 15, ps.width / 2,
                               0.72f * ps.height);
    if (popUpLabel) {
        popUpLabel->setAnchorPoint({0.5f, 0.5f});
        popUpLabel->setDimensions(0.85f * ps.width, 0);
        popUpLabel->setHorizontalAlignment(qe::TextHAlignment::CENTER);
        popUpPanel->addChild(popUpLabel, 2);
    }
    titleFrame = ui->nodeSprite("UI/titleBox.png", 1, 1, ps.width / 2, 0.5f * ps.height);
    const qe::Size frameSize = titleFrame ? titleFrame->getContentSize() : qe::Size{180, 27.5f};
    if (titleFrame) popUpPanel->addChild(titleFrame, 2);
    // The box is a little narrower than its frame, so the text keeps clear of the border. This
    // screen is its delegate, which is how the typed title reaches editBoxReturn.
    titleBox = roomskit::titleBox({0.92f * frameSize.width, frameSize.height}, kEditBoxTag, "Arial",
                                  10, kTitleMaxLength, this);
    if (titleBox) {
        titleBox->setPosition(ps.width / 2, 0.5f * ps.height);
        popUpPanel->addChild(titleBox, 3);
    }
    qe::Menu* buttons = roomskit::menuOf(nullptr);
    const std::string save = localized("UI/save-room.png");
    saveButton = ui->nodeButtonItemSprite(save, save, "", 1, 1, ps.width / 2, 0.24f * ps.height,
                                          [this](qe::Ref* s) { saveRoomButtonClicked(s); });
    if (saveButton) buttons->addChild(saveButton);
    const std::string ok = localized("UI/ok.png");
    okButton = ui->nodeButtonItemSprite(ok, ok, "", 1, 1, ps.width / 2, 0.24f * ps.height,
                                        [this](qe::Ref* s) { OKBtnClicked(s); });
    if (okButton) {
        okButton->setVisible(false);
        buttons->addChild(okButton);
    }
    popUpPanel->addChild(buttons, 3);
    showPopUp(false);
}

void PrivateRooms::showPopUp(bool shown) {
    if (popUpBlocker) popUpBlocker->setVisible(shown);
    if (popUpPanel) popUpPanel->setVisible(shown);
    // Hiding the box does not by itself end editing, so an open keyboard is closed along with the
    // pop-up.
    if (!shown && titleBox && titleBox->isEditing()) titleBox->closeKeyboard();
}

// Switches the panel between its two faces: the title entry with the save button, or the
// empty-title message with OK. It does not show or hide the pop-up itself.
void PrivateRooms::showTitleEntry(bool shown) {
    if (titleBox) titleBox->setVisible(shown);
    if (titleFrame) titleFrame->setVisible(shown);
    if (saveButton) saveButton->setVisible(shown);
    if (okButton) okButton->setVisible(!shown);
    if (popUpLabel)
        popUpLabel->setString(
            localized(shown ? "Enter a room title" : "you can't leave the\n room title empty"));
}

void PrivateRooms::createRoomsBtnClicked(qe::Ref*) {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    KXWrapper::shared()->trackEvent(shared->isProRoom ? "PROFESSIONAL_ROOM" : "PRIVATE_ROOM",
                                    "android", "UI", "Create room clicked");
    // The pop-up may have been closed on its empty-title message, so it is put back to the entry
    // before it is shown.
    showTitleEntry(true);
    showPopUp(true);
    // The player picker works on this shared list; a new room must not start with the choices made
    // for an earlier one.
    shared->selectedPlayers.clear();
}

void PrivateRooms::editBoxReturn(qe::EditBox* box) {
    // saveRoomButtonClicked reads roomTitle and not the box, so text counts once the box has
    // reported it here.
    if (box && box->getTag() == kEditBoxTag) roomTitle = box->getText();
}

void PrivateRooms::saveRoomButtonClicked(qe::Ref*) {
    click(kButton2);
    // The pop-up stays open and shows the message; OKBtnClicked brings the entry back.
    if (roomTitle.empty()) {
        showTitleEntry(false);
        return;
    }
    showPopUp(false);
    if (titleBox) titleBox->setText("");
    // The box is empty again, and so is the title it would send.
    const std::string title = roomTitle + "^123";
    roomTitle.clear();
    const int price = prices().roomPrice;
    // Checked before anything is sent. Having exactly the price is enough: at a price of 100, 100
    // coins pass and 99 do not.
    if (qe::KeyValueStore::getInstance().getIntegerForKey("coins") < price) {
        qe::messageBox(notEnoughCoinsText(price), localized("Ooops!"));
        return;
    }
    // A room is on its way, so the "no rooms" message goes at once; creationRefused restores it if
    // the list is still empty.
    if (noRoomsLabel) noRoomsLabel->setVisible(false);
    ParseX_Android::shared()->createRoom(title.c_str());
    // Stays until the new list arrives (reloadAllRoomData) or the request is refused
    // (creationRefused); both remove it by this tag.
    showLoading(1, kCreateLoadingTag);
    // The reason passed here is what creationRefused looks for by name, so the two must stay the
    // same.
    ParseX_Android::shared()->updateCoins(-price, CounterReason::Room);
}

void PrivateRooms::creationRefused(qe::Ref* object) {
    // An object of another type becomes nullptr, and a refusal with another reason does not
    // concern this screen; both are ignored.
    auto* request = dynamic_cast<qe::StringRef*>(object);
    if (!request || request->value != counterReasonName(CounterReason::Room)) return;
    // The rooms list comes again as the server has it; until then nothing waits for the room.
    removeChildByTag(kCreateLoadingTag);
    if (noRoomsLabel)
        noRoomsLabel->setVisible(KXSharedData::getSharedInstance()->roomNameAndIds.empty());
}

void PrivateRooms::OKBtnClicked(qe::Ref*) {
    click(kButton2);
    showTitleEntry(true);
}

// Closes the pop-up, whatever its name says; it is one of the two touch handlers given to the
// blocker.
void PrivateRooms::doNothing(qe::Ref*) {
    showPopUp(false);
}

void PrivateRooms::doNothing1(qe::Ref*) {}

void PrivateRooms::startmatch(qe::Ref*) {
    click(kButton1);
}

// ---- notifications and reloading ------------------------------------------------------------

void PrivateRooms::showLoading(int kind, int tag) {
    // Removing an overlay with the same tag first keeps a repeated call from stacking two, of
    // which a later removal by tag would take away one.
    removeChildByTag(tag);
    if (LoadingScene* overlay = LoadingScene::create(kind)) addChild(overlay, 1000, tag);
}

void PrivateRooms::removeLoadingLayer(qe::Ref*) {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    // The room settings ask for the same list when they add invitations; they open the picker.
    if (shared->isEditingRoomSettings || !getChildByTag(kPlayersLoadingTag)) return;
    // The overlay also serves as the mark that this screen asked for the players. With it gone, a
    // second notification opens no second picker.
    removeChildByTag(kPlayersLoadingTag);
    if (PlayerSeletionLayer* picker = PlayerSeletionLayer::create(0)) {
        picker->setPosition(0, 0);
        addChild(picker, kPickerZ);
    }
}

void PrivateRooms::reloadAllRoomData(qe::Ref*) {
    removeChildByTag(kCreateLoadingTag);  // the list with the new room came
    // Runs from the scheduler, so the table is not torn down and rebuilt inside the notification
    // that brought the list.
    scheduleOnce([this](float dt) { reloadAllRoom(dt); }, 0, kReloadAll);
}

void PrivateRooms::reloadAllRoom(float) {
    // Frees the key, because the wait below schedules the same work under it again.
    unschedule(kReloadAll);
    // Once a match is being opened the list is dropped, not postponed.
    if (matchStarting_) return;
    // With 6 photos asked for and 4 answered the method tries again in a quarter of a second,
    // until the counts meet.
    if (requestsAnswered < requestsSent) {
        scheduleOnce([this](float dt) { reloadAllRoom(dt); }, kReloadRetry, kReloadAll);
        return;
    }
    showRooms();
    renewalAnswered();
}

// The order matters: the photo rows must fit the new list and the counters be zero before
// hitImgUrl starts a new round, and the table is reloaded last so that its cells read the finished
// state.
void PrivateRooms::showRooms() {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    resetPlayerSprites(shared->roomNameAndIds.size());
    nextSlot = picturesPlaced = requestsSent = requestsAnswered = 0;
    waiting_.clear();
    // Raised just for the call to hitImgUrl; the single reloadTable below then draws the rows.
    quietPictures_ = true;
    hitImgUrl();
    quietPictures_ = false;
    reloadTable();
}

// A member accepted an invitation: the list is asked for again and shown in place.
void PrivateRooms::reloadScene(qe::Ref*) {
    // Nothing is redrawn here; reloadAllRoomData does that when the notification with the new list
    // comes.
    ParseX_Android::shared()->getRoomsOfPlayer();
}

void PrivateRooms::removeAndInit(qe::Ref*) {
    // Put off to the scheduler, so that the observer is removed and the scene replaced outside the
    // notification's own dispatch.
    scheduleOnce([this](float dt) { startMultiplayer(dt); }, 0, kStartMultiplayer);
}

void PrivateRooms::startMultiplayer(float) {
    unschedule(kStartMultiplayer);
    // This screen lives on during the half-second transition; a second deal arriving then must not
    // start another game scene.
    qe::NotificationCenter::getInstance().removeObserver(this, "DISTRIBUTE_CARDS");
    qe::Director::getInstance().replaceScene(
        qe::TransitionMoveInL::create(0.5, KXGameplay::scene()));
}

void PrivateRooms::stopWork() {
    // The screen outlives the call to replaceScene by the length of the transition. Without this,
    // a retry, the picture time-out or a late list could still rebuild it while it slides away.
    unscheduleAllCallbacks();
    qe::NotificationCenter::getInstance().removeAllObservers(this);
}

void PrivateRooms::toMainMenu() {
    stopWork();
    // After stopWork, so that no late list fills the table again, and before the main menu scene
    // is made, since the menu creates photo rows of its own that this would wipe.
    resetPlayerSprites(0);
    qe::Director::getInstance().replaceScene(
        qe::TransitionMoveInR::create(0.5, KXMainMenu::scene()));
}

void PrivateRooms::backScreen(qe::Ref*) {
    click(kButton2);
    toMainMenu();
}
