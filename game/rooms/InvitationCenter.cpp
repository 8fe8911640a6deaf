/*
 * Lists room invitations and carries the player's answer to the backend. The records stay in the
 * shared list, while a parallel vector holds the photos, so both must lose the same index when an
 * invitation is answered. init starts one picture request per record, and loadImage counts the
 * answers and reloads the table after the last one. A button carries its row index as its name,
 * which leads through answer to the backend call, the removal and the reload. Accepting then waits
 * a moment before the layer closes and the main menu opens the rooms.
 */
#include "game/rooms/InvitationCenter.h"

#include <cstdlib>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "game/online/KXWrapper.h"
#include "game/online/ParseX_Android.h"
#include "game/rooms/RoomsKit.h"
#include "game/screens/KXMainMenu.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/LoadingScene.h"
#include "game/screens/RoundPhoto.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

InvitationCenter* gInstance = nullptr;

constexpr const char* kCategory = "LEADERBOARD_SCREEN";
constexpr const char* kCellPicture = "UI/InviteCell.png";
constexpr float kPhotoScale = 0.8f;
// Seconds between accepting and opening the rooms, with the loading overlay up meanwhile.
constexpr float kRoomsDelay = 2;

// In the picture's own points, before the screen scale. The fallback of 380 by 50 keeps the rows
// from collapsing to nothing when the picture is missing.
qe::Size cellPictureSize() {
    qe::Sprite* s = qe::Sprite::create(kCellPicture);
    return s ? s->getContentSize() : qe::Size{380, 50};
}

// A reference to the shared list itself, not a copy: erasing from it in answer removes the
// invitation for the rest of the game too.
std::vector<std::string>& invitations() {
    return KXSharedData::getSharedInstance()->allInvitersData;
}

// An index past the end gives an empty vector, so callers check the number of fields before they
// read one.
std::vector<std::string> fieldsOf(size_t index) {
    const auto& all = invitations();
    return index < all.size() ? KXSharedData::splitBeforSlash(all[index], '|')
                              : std::vector<std::string>{};
}

// The row index a button was made for (its name), or -1.
int rowOf(qe::Ref* sender) {
    // The whole name has to be a number: "12" gives 12, while "12a", "-3" and an empty name give
    // -1, which answer turns down.
    auto* n = dynamic_cast<qe::Node*>(sender);
    if (!n || n->getName().empty()) return -1;
    char* end = nullptr;
    const long i = std::strtol(n->getName().c_str(), &end, 10);
    return *end == '\0' && i >= 0 ? static_cast<int>(i) : -1;
}

}  // namespace

InvitationCenter* InvitationCenter::create() {
    return qe::createAutoreleased<InvitationCenter>();
}

qe::Scene* InvitationCenter::scene() {
    qe::Scene* s = qe::Scene::create();
    if (InvitationCenter* layer = InvitationCenter::create()) s->addChild(layer);
    return s;
}

InvitationCenter* InvitationCenter::getInstance() {
    return gInstance;
}

InvitationCenter::~InvitationCenter() {
    // Picture requests hold a weak pointer to this shared cell. Clearing the cell first means that
    // a holder which has just locked it finds nullptr instead of a destroyed layer.
    if (self_) *self_ = nullptr;
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
    if (gInstance == this) gInstance = nullptr;
}

bool InvitationCenter::init() {
    if (!qe::Layer::init()) return false;
    gInstance = this;
    // Has to exist before the first request below, which is handed a weak pointer to it.
    self_ = std::make_shared<InvitationCenter*>(this);
    KXWrapper::shared()->trackEvent(kCategory, "android", "Screen", "Invitation Screen");
    setBackground();
    if (LoadingScene* overlay = LoadingScene::create(1)) addChild(overlay, kLoadingZ, kLoadingTag);

    const size_t count = invitations().size();
    // With nothing to fetch no answer would ever take the overlay down, so a timer of one second
    // does it.
    if (count == 0) {
        runAction(qe::Sequence::create(qe::DelayTime::create(1),
                                       qe::CallFunc::create([this] { finishLoading(); })));
    } else {
        // The request number is the row's index at this moment and stays with the photo when rows
        // move up later. A record without a fourth field is requested with an empty address, so
        // the number of requests equals the number of records.
        photos.assign(count, Photo{});
        std::weak_ptr<InvitationCenter*> weak = self_;
        for (size_t i = 0; i < count; ++i) {
            const std::vector<std::string> fields = fieldsOf(i);
            photos[i].request = static_cast<int>(i);
            ++requests;
            roomskit::fetchPicture(fields.size() > 3 ? fields[3] : std::string(), std::to_string(i),
                                   weak);
        }
    }

    const float scale = screenScale();
    const std::string back = localized("UI/back.png");
    if (auto* b = KXResouceHelper::getSharedInstance()->nodeButtonItemSprite(
            back, back, "", scale, scale, 0, 0, [this](qe::Ref* s) { backScreen(s); })) {
        const qe::Size sz = b->getContentSize() * scale;
        b->setPosition(origin().x + 4 * scale + sz.width / 2, top() - 4 * scale - sz.height / 2);
        addChild(roomskit::menuOf(b), 5);
    }
    // Comes after setBackground, which works out listTop_, the upper limit of the list.
    initTableView();
    return true;
}

void InvitationCenter::setBackground() {
    const float scale = screenScale();
    const qe::Vec2 mid = centre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    // A whole screen of its own: nothing of the screen below shows through.
    addCover(this, "brown_background.png", -1);
    if (auto* blocker =
            ui->nodeButtonItemSprite("empty_overlay.png", "empty_overlay.png", "", scale, scale,
                                     mid.x, mid.y, [this](qe::Ref* s) { doNothing(s); }))
        addChild(roomskit::menuOf(blocker), 0);

    const float rowHeight = topRowHeight(scale);
    const float headingY = top() - 4 * scale - rowHeight / 2;
    if (qe::Label* heading =
            ui->nodeLabel(localized("Invitation Center"), kGold, kBold, 16, mid.x, headingY)) {
        heading->setAnchorPoint({0.5f, 0.5f});
        // Clear of the back button on either side.
        qe::Sprite* back = qe::Sprite::create(localized("UI/back.png"));
        // The back button's width is kept free on both sides so that the heading stays centred. On
        // a screen 480 wide at scale 1, a button of 40 leaves 480 - 2 * 48 = 384 for the text.
        const float backWidth = back ? back->getContentSize().width * scale : 0;
        fitWidth(heading, visible().width - 2 * (backWidth + 8 * scale));
        addChild(heading, 2);
    }
    // One gap of 4 above the top row and one below it, both scaled.
    listTop_ = top() - 8 * scale - rowHeight;
    noInvitationsLabel =
        ui->nodeLabel(localized("No Invitations Available"), kGold, kBold, 14, mid.x, mid.y);
    if (noInvitationsLabel) {
        noInvitationsLabel->setAnchorPoint({0.5f, 0.5f});
        noInvitationsLabel->setVisible(invitations().empty());
        addChild(noInvitationsLabel, 2);
    }
}

void InvitationCenter::initTableView() {
    // The argument is not used by cellSizeForTable, so it can be asked before there is a table.
    const qe::Size cell = cellSizeForTable(nullptr);
    tableView = roomskit::listTable(this, 3, this, this, cell.width, cell.height, listTop_,
                                    origin().y + 4 * screenScale());
}

qe::Size InvitationCenter::cellSizeForTable(qe::TableView*) {
    return cellPictureSize() * screenScale();
}

ssize_t InvitationCenter::numberOfCellsInTableView(qe::TableView*) {
    return static_cast<ssize_t>(invitations().size());
}

qe::Sprite* InvitationCenter::playerPhoto(int index) {
    const qe::Sprite* held = index >= 0 && static_cast<size_t>(index) < photos.size()
                                 ? photos[static_cast<size_t>(index)].sprite.get()
                                 : nullptr;
    return roundphoto::framed(held ? held->getTexture() : nullptr, kPhotoScale);
}

// A row: the inviter's photo and name from the reading side, accept and decline at the far
// end; laid out in the row picture's own points and mirrored for Arabic.
qe::TableViewCell* InvitationCenter::tableCellAtIndex(qe::TableView* table, ssize_t idx) {
    // A recycled cell is emptied and built again from nothing, as the name, the photo and the row
    // numbers on its buttons all depend on the index.
    qe::TableViewCell* cell = table->dequeueCell();
    if (!cell) cell = qe::TableViewCell::create();
    roomskit::clearCell(cell);
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    qe::Sprite* background = ui->nodeSprite(kCellPicture, 1, 1, 0, 0);
    if (!background) background = qe::Sprite::create();
    background->setAnchorPoint({0, 0});
    // Scaling the background scales its children too, so sizes and positions from here on are in
    // unscaled picture points.
    background->setScale(screenScale());
    cell->addChild(background, cellCounter++);
    const qe::Size cs = background->getContentSize();
    const float pad = 0.02f * cs.width;

    const int row = static_cast<int>(idx);
    qe::Sprite* frame = playerPhoto(row);
    // The factor must be the one playerPhoto gives to the frame, or the frame is off centre and
    // the name starts in the wrong place.
    const qe::Size fs = frame->getContentSize() * kPhotoScale;
    frame->setPosition(pad, (cs.height - fs.height) / 2);
    background->addChild(frame, 1, kFrameTag);

    qe::Menu* buttons = roomskit::menuOf(nullptr);
    // The free right edge, which moves left as buttons are placed. With a row of 380 and buttons
    // 40 wide the padding is 7.6: decline is centred at 352.4, accept at 304.8, and the name has
    // to end before 277.2.
    float right = cs.width - pad;
    for (const auto& [picture, tag] :
         {std::pair{"UI/decline.png", kDeclineTag}, std::pair{"UI/accept.png", kAcceptTag}}) {
        const std::string p = localized(picture);
        const bool accept = tag == kAcceptTag;
        if (auto* b = ui->nodeButtonItemSprite(p, p, "", 1, 1, 0, cs.height / 2,
                                               [this, accept](qe::Ref* s) {
                                                   if (accept)
                                                       acceptBtnClick(s);
                                                   else
                                                       declineBtnClick(s);
                                               })) {
            const float w = b->getContentSize().width;
            b->setPositionX(right - w / 2);
            right -= w + pad;
            b->setTag(tag);
            b->setName(std::to_string(row));
            buttons->addChild(b);
        }
    }
    background->addChild(buttons, 2);

    const std::vector<std::string> fields = fieldsOf(static_cast<size_t>(row));
    const std::string name = fields.empty() ? std::string(" ") : fields[0];
    qe::log("PNAME = %s", name.c_str());
    const float nameX = pad + fs.width + 2 * pad;
    if (qe::Label* l = ui->nodeLabel(name, kGold, kBold, 13, nameX, cs.height / 2)) {
        l->setAnchorPoint({0, 0.5f});
        ellipsize(l, right - nameX);
        background->addChild(l, 1, kNameTag);
    }
    // Comes last, since it mirrors what is already in the row.
    if (arabic()) mirrorRow(background, cs.width);
    return cell;
}

// ---- photos ---------------------------------------------------------------------------------

void InvitationCenter::loadImage(qe::HttpClient*, qe::HttpResponse* response) {
    if (!response) return;
    qe::log("SIZE =  %lu", static_cast<unsigned long>(response->getBody().size()));
    const std::string& tag =
        response->getHttpRequest() ? response->getHttpRequest()->getTag() : std::string();
    // The tag is the request number written by init. It is compared with the numbers kept in the
    // photos and not used as an index, because rows may have moved: once row 0 is answered, the
    // picture for request 1 belongs to row 0.
    char* end = nullptr;
    const long request = std::strtol(tag.c_str(), &end, 10);
    if (!tag.empty() && *end == '\0' && response->isSucceed() && !response->getBody().empty()) {
        if (qe::Texture2D* texture = response->getTexture()) {
            // Found by its request: rows answered meanwhile have left the list.
            for (Photo& photo : photos)
                if (photo.request == request) photo.sprite = qe::Sprite::createWithTexture(texture);
        }
    }
    // Failed and empty answers count as well, as do those for rows already gone. Otherwise one bad
    // picture would leave the overlay up for good.
    ++answers;
    qe::log(" i = %d", answers);
    if (answers == requests) {
        if (tableView) tableView->reloadData();
        finishLoading();
    }
}

void InvitationCenter::finishLoading() {
    removeChildByTag(kLoadingTag);
}

// ---- answering ------------------------------------------------------------------------------

bool InvitationCenter::answer(int index, const char* status, bool& privateRoom) {
    auto& all = invitations();
    if (index < 0 || static_cast<size_t>(index) >= all.size()) return false;
    // The fields are copied out before the record is erased. From "name|x|y|picture" the backend
    // gets "x" and "y".
    const std::vector<std::string> fields = fieldsOf(static_cast<size_t>(index));
    const std::string first = fields.size() > 1 ? fields[1] : std::string();
    const std::string second = fields.size() > 2 ? fields[2] : std::string();
    privateRoom = ParseX_Android::shared()->updateInvitaionsOfPlayerAndIsPrivateRoom(
        first.c_str(), second.c_str(), index, status);
    // List and photos shrink together before the reload, which asks for the new count and gives
    // the remaining buttons fresh row numbers. Reloading earlier would leave buttons that answer
    // the wrong invitation.
    all.erase(all.begin() + index);
    if (static_cast<size_t>(index) < photos.size()) photos.erase(photos.begin() + index);
    if (tableView) tableView->reloadData();
    if (noInvitationsLabel) noInvitationsLabel->setVisible(all.empty());
    updateBadge();
    return true;
}

void InvitationCenter::updateBadge() {
    if (KXMainMenu* menu = KXMainMenu::getInstance()) menu->updateIfInvite(nullptr);
}

void InvitationCenter::acceptBtnClick(qe::Ref* sender) {
    click(kButton2);
    bool privateRoom = true;
    // A sender without a valid row stops here, before an overlay or a timer is started.
    if (!answer(rowOf(sender), "accepted", privateRoom)) return;
    removeChildByTag(kLoadingTag);
    if (LoadingScene* overlay = LoadingScene::create(1)) addChild(overlay, kLoadingZ, kLoadingTag);
    // The action belongs to this layer, so leaving by the back button during the wait cancels it
    // through stopAllActions in close.
    runAction(qe::Sequence::create(
        qe::DelayTime::create(kRoomsDelay),
        qe::CallFunc::create([this, privateRoom] { gotoRooms(privateRoom); })));
}

void InvitationCenter::declineBtnClick(qe::Ref* sender) {
    click(kButton2);
    bool privateRoom = true;
    answer(rowOf(sender), "canceled", privateRoom);
}

void InvitationCenter::gotoRooms(bool privateRoom) {
    removeChildByTag(kLoadingTag);
    // Keeps the layer alive until the autorelease pool is drained, because close takes it off its
    // parent while its own action is still running this method.
    retain();
    autorelease();
    close();
    if (KXMainMenu* menu = KXMainMenu::getInstance()) {
        if (privateRoom)
            menu->privateRoomsBtnClicked(nullptr);
        else
            menu->proRoomsBtnClicked(nullptr);
    }
}

void InvitationCenter::backScreen(qe::Ref*) {
    click(kButton2);
    KXWrapper::shared()->trackEvent(kCategory, "android", "UI",
                                    "Invitation Screen back button clicked");
    close();
}

void InvitationCenter::close() {
    // Ends a pending move to the rooms or a pending finishLoading. Clearing tableView makes a
    // photo that arrives late skip the reload, and giving up the instance pointer now stops others
    // from finding a layer that is on its way out.
    stopAllActions();
    if (tableView) tableView->setDataSource(nullptr);
    tableView = nullptr;
    if (gInstance == this) gInstance = nullptr;
    removeSafely(this);
}
