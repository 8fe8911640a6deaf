/*
 * Shows the players' ranking and extends it page by page. A backend reply lands in ParseBridge's
 * list and is announced by a notification; 0.2 s later the rows are copied here and their photos
 * fetched, and when the last photo is settled the table is reloaded. Drawing the last row requests
 * the next page, which runs the same path and then restores the scroll position. rowsHeld,
 * rowsStarted, photosDone and pageRequested keep these steps in order. The rows, photos and
 * textures live in shared objects, so a later visit reuses them.
 */
#include "game/progress/Leaderboard.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "game/online/KXWrapper.h"
#include "game/online/ParseBridge.h"
#include "game/online/ParseX_Android.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/LoadingScene.h"
#include "game/screens/RoundPhoto.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

LeaderboardSection* gInstance = nullptr;

constexpr const char* kCategory = "LEADERBOARD_SCREEN";
constexpr const char* kNotification = "LEADER_BOARD_DATA";
constexpr const char* kCellPicture = "UI/heros_cell_empty.png";
constexpr const char* kLoadRowsKey = "recivedLeaderoardData";
constexpr const char* kDelayedKey = "delayedLoading";

// The fallback of 40 keeps cells from collapsing to no height when the picture gives no sprite.
float cellPictureHeight() {
    qe::Sprite* s = qe::Sprite::create(kCellPicture);
    return s ? s->getContentSize().height : 40;
}

// A reference to the bridge's own list, not a copy: it may grow while the table is showing. The
// table reads the member rows instead, which is replaced only in recivedLeaderoardData.
std::vector<std::string>& heldRows() {
    return ParseBridge::getSharedInstance()->leaderboardPlayersData;
}

}  // namespace

LeaderboardSection* LeaderboardSection::create() {
    return qe::createAutoreleased<LeaderboardSection>();
}

qe::Scene* LeaderboardSection::scene() {
    qe::Scene* s = qe::Scene::create();
    if (LeaderboardSection* layer = LeaderboardSection::create()) s->addChild(layer);
    return s;
}

LeaderboardSection* LeaderboardSection::getInstance() {
    return gInstance;
}

// The base class releases the children after this part of the object is gone, so the table must
// lose its pointers to it first. Clearing what self_ points to stops a photo reply that already
// holds the shared pointer.
LeaderboardSection::~LeaderboardSection() {
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    if (self_) *self_ = nullptr;
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
    // init takes the slot without looking, so a newer list may own it by now; only an entry for
    // this object is cleared.
    if (gInstance == this) gInstance = nullptr;
}

// The order matters in three places: the observer is registered before rows are requested, the
// header is laid out before the table because it sets listTop, and held rows are announced only
// once everything stands.
bool LeaderboardSection::init() {
    if (!qe::Layer::init()) return false;
    gInstance = this;
    // Photo callbacks keep a weak pointer to this holder instead of a bare this, so they can tell
    // whether the layer still exists.
    self_ = std::make_shared<LeaderboardSection*>(this);
    KXSharedData* shared = KXSharedData::getSharedInstance();
    photosDone = 0;
    closing = false;
    pageRequested = false;
    // Zero marks the first load: rows are taken from index 0 even when an earlier visit left
    // several pages, and finishPage leaves the scroll position alone.
    rowsHeld = 0;
    shared->leaderboardSkip = 0;
    pageSize = 10;

    KXWrapper::shared()->trackEvent(kCategory, "android", "Screen", "Leaderboard Screen");
    qe::NotificationCenter::getInstance().addObserver(
        this, [this](qe::Ref* o) { reloadLeaderboard(o); }, kNotification);
    if (heldRows().empty()) ParseX_Android::shared()->getleadrBoardData(0, pageSize);

    const float scale = screenScale();
    const qe::Vec2 mid = centre();
    const qe::Vec2 o = origin();
    const qe::Size vis = visible();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    const char* background = "brown_background.png";
    addCover(this, background, -1);  // the whole screen, whatever its shape
    if (auto* blocker =
            ui->nodeButtonItemSprite(background, background, background, scale, scale, mid.x, mid.y,
                                     [this](qe::Ref* s) { doNothing(s); })) {
        qe::Menu* menu = qe::Menu::create(blocker);
        menu->setPosition(0, 0);
        addChild(menu);
    }
    showLoading();

    // The header: icon, title, column titles and the separator under them.
    if (qe::Sprite* icon = ui->nodeSprite("UI/heros_icon.png", scale, scale, 0, 0)) {
        const qe::Size is = icon->getContentSize();
        // Wholly on screen: half its height below the top.
        icon->setPosition(o.x + vis.width - is.width * scale / 2, top() - 0.5f * is.height * scale);
        addChild(icon, 2);
        if (qe::Label* title = ui->nodeLabel(localized("Leaderboard"), kGold, kBold, 16, 0,
                                             icon->getPositionY())) {
            // Ending just before the icon.
            title->setAnchorPoint({1, 0.5f});
            // With its anchor on the right edge, the title grows leftwards from 4 before the icon,
            // however long the translation is.
            title->setPositionX(icon->getPositionX() - is.width * scale / 2 - 4);
            addChild(title, 2);
        }
    }
    // In Arabic the column positions are mirrored across the width: 0.4 becomes 0.6 and 0.73
    // becomes 0.27.
    const float columnsY = o.y + 0.85f * vis.height;
    // Columns read from the right in Arabic.
    const bool rtl = arabic();
    qe::Label* name = ui->nodeLabel(localized("Name"), kGold, kBold, 13,
                                    o.x + (rtl ? 0.6f : 0.4f) * vis.width, columnsY);
    qe::Label* xp = ui->nodeLabel(localized("XP"), kGold, kBold, 13,
                                  o.x + (rtl ? 0.27f : 0.73f) * vis.width, columnsY);
    if (name) addChild(name, 2);
    if (xp) addChild(xp, 2);
    const float xpHeight = xp ? xp->getContentSize().height : 0;
    listTop = columnsY - 0.6f * xpHeight;
    if (qe::Sprite* line =
            ui->nodeSprite("UI/cellSeparator.png", 2 * scale, 2 * scale, mid.x, listTop)) {
        addChild(line, 2);
        // listTop was the separator's centre and now becomes its lower edge. The picture is drawn
        // at twice the scale, so half its drawn height is one height times the scale: a picture 3
        // high at scale 1 is drawn 6 high and reaches 3 below the centre.
        listTop -= line->getContentSize().height * scale;
    }

    const std::string back = localized("UI/back.png");
    if (auto* b = ui->nodeButtonItemSprite(back, back, "", scale, scale, 0, 0,
                                           [this](qe::Ref* s) { gotoMainMenuBtnCliked(s); })) {
        const qe::Size sz = b->getContentSize();
        b->setPosition(o.x + sz.width * scale / 2, top() - sz.height * scale / 2);
        qe::Menu* menu = qe::Menu::create(b);
        menu->setPosition(0, 0);
        addChild(menu, kLoadingZ + 1);
    }

    initTableView();
    // Rows left from an earlier visit take the same path as a fresh reply, so photos and table are
    // set up in one place only.
    if (!heldRows().empty()) qe::NotificationCenter::getInstance().postNotification(kNotification);
    return true;
}

void LeaderboardSection::showLoading() {
    // Dropping an overlay that is already up means that a single removal by tag is enough to clear
    // the screen later.
    removeChildByTag(kLoadingTag);
    // The overlay's own back button stays hidden: the list's back button, above the overlay,
    // leaves the list while it loads, so the screen shows one back button.
    if (LoadingScene* overlay = LoadingScene::create(3)) addChild(overlay, kLoadingZ, kLoadingTag);
}

void LeaderboardSection::initTableView() {
    const qe::Size vis = visible();
    // From its bottom up to the header's separator, so that rows never slide over the header.
    const float bottom = origin().y + cellPictureHeight() * screenScale();
    // Takes the space below the separator, but at most 70% of the visible height. With 320
    // visible, a bottom at 50 and the separator at 260, it is min(224, 210) = 210. If the
    // separator is not above the bottom edge, the 70% applies alone.
    const float height =
        listTop > bottom ? std::min(0.7f * vis.height, listTop - bottom) : 0.7f * vis.height;
    tableView = qe::TableView::create(this, {vis.width, height});
    tableView->setDirection(qe::ScrollView::Direction::VERTICAL);
    tableView->setVerticalFillOrder(qe::TableView::VerticalFillOrder::TOP_DOWN);
    tableView->setDelegate(this);
    tableView->setPosition(origin().x, origin().y + cellPictureHeight() * screenScale());
    addChild(tableView, 3);
    // rows is still empty here, so no cell is drawn and no further page is requested before the
    // first has arrived.
    tableView->reloadData();
}

qe::Size LeaderboardSection::cellSizeForTable(qe::TableView*) {
    return {visible().width, cellPictureHeight() * screenScale() * 1.4f};
}

ssize_t LeaderboardSection::numberOfCellsInTableView(qe::TableView*) {
    return static_cast<ssize_t>(rows.size());
}

void LeaderboardSection::tableCellTouched(qe::TableView*, qe::TableViewCell* cell) {
    qe::log(" CEll %zd ", cell ? cell->getIdx() : ssize_t{-1});
}

// ---- loading --------------------------------------------------------------------------------

void LeaderboardSection::reloadLeaderboard(qe::Ref*) {
    qe::log("NOTIFICIAOIDOAID");
    // The work is scheduled on the layer rather than done inside the notification, so leaving the
    // screen in the meantime cancels it with the other callbacks.
    scheduleOnce([this](float dt) { recivedLeaderoardData(dt); }, 0.2f, kLoadRowsKey);
}

// The shared list holds plain pointers and owns one reference to each sprite. The new sprite is
// retained before the old one is released, so storing the same sprite again does not free it. A
// null sprite empties the slot.
void LeaderboardSection::keepPhoto(size_t index, qe::Sprite* sprite) {
    std::vector<qe::Sprite*>& photos = KXSharedData::getSharedInstance()->leaderboardPhotos;
    if (index >= photos.size()) photos.resize(index + 1, nullptr);
    if (sprite) sprite->retain();
    if (photos[index]) photos[index]->release();
    photos[index] = sprite;
}

void LeaderboardSection::recivedLeaderoardData(float) {
    if (closing) return;
    // Copies the whole list, not just the new page, so row indices stay the same from page to
    // page.
    rows = heldRows();
    if (rows.empty()) return;
    KXSharedData* shared = KXSharedData::getSharedInstance();
    // One photo slot per row position; slots from an earlier visit are kept.
    if (shared->leaderboardPhotos.size() < rows.size())
        shared->leaderboardPhotos.resize(rows.size(), nullptr);

    // rowsHeld is the length the list had when the next page was requested. If the list is no
    // longer than that, the reply brought nothing; pageRequested then stays true, so drawing the
    // last row again sends no request.
    size_t first = static_cast<size_t>(std::max(rowsHeld, 0));
    if (first >= rows.size()) {
        // Nothing new came: the list is complete, and no further page is asked for.
        removeChildByTag(kLoadingTag);
        return;
    }
    // A repeated notification must not fetch a page twice, since photosDone would count its rows
    // twice. After ten rows rowsStarted is 10: another notice with 10 rows ends here, one with 20
    // starts at index 10.
    if (rowsStarted >= rows.size()) return;  // this page is loading or loaded already
    first = std::max(first, rowsStarted);
    rowsStarted = rows.size();
    // photosDone runs on across pages and is compared with the whole list: ten from the first page
    // and ten from the second make 20 of 20.
    const int total = static_cast<int>(rows.size());
    std::weak_ptr<LeaderboardSection*> weak = self_;
    for (size_t i = first; i < rows.size(); ++i) {
        // A row is text split at '|': name, points, the key of the photo in the image cache, and
        // the photo's address. A row with fewer than four pieces has no address to load from.
        const std::vector<std::string> pieces = KXSharedData::splitBeforSlash(rows[i], '|');
        const std::string key = pieces.size() > 2 ? pieces[2] : std::string();
        auto cached = shared->imageCache.find(key);
        if (pieces.size() < 4 || cached != shared->imageCache.end()) {
            // A cached photo, or a row without one: settled at once.
            if (cached != shared->imageCache.end() && cached->second)
                keepPhoto(i, qe::Sprite::createWithTexture(cached->second));
            // A row counts exactly once, here or in loadImage, so the page finishes with whichever
            // row is settled last.
            if (++photosDone == total) finishPage();
            continue;
        }
        qe::HttpRequest* request = qe::HttpRequest::create();
        request->setUrl(pieces[3]);
        request->setRequestType(qe::HttpRequest::Type::GET);
        // The tag carries the row index through the request, because replies may come back in any
        // order.
        request->setTag(std::to_string(i));
        // The reply can arrive after the layer is destroyed; then the lock fails or the pointer
        // behind it is null, and the reply is dropped.
        request->setResponseCallback([weak](qe::HttpClient* client, qe::HttpResponse* response) {
            std::shared_ptr<LeaderboardSection*> self = weak.lock();
            if (self && *self) (*self)->loadImage(client, response);
        });
        qe::HttpClient::getInstance()->send(request);
    }
}

void LeaderboardSection::loadImage(qe::HttpClient*, qe::HttpResponse* response) {
    if (closing || !response) return;
    KXSharedData* shared = KXSharedData::getSharedInstance();
    const std::string& tag =
        response->getHttpRequest() ? response->getHttpRequest()->getTag() : std::string();
    char* end = nullptr;
    const long index = std::strtol(tag.c_str(), &end, 10);
    // The whole tag has to be a number within the list: "12" is accepted when there are at least
    // 13 rows, "12x" is not, as parsing stops before its end.
    const bool validIndex =
        !tag.empty() && *end == '\0' && index >= 0 && static_cast<size_t>(index) < rows.size();
    if (validIndex && response->isSucceed() && !response->getBody().empty()) {
        if (qe::Texture2D* texture = response->getTexture()) {
            keepPhoto(static_cast<size_t>(index), qe::Sprite::createWithTexture(texture));
            const std::vector<std::string> pieces =
                KXSharedData::splitBeforSlash(rows[static_cast<size_t>(index)], '|');
            const std::string key = pieces.size() > 2 ? pieces[2] : std::string();
            qe::log("WE HAVE KEY = %s", key.c_str());
            // The cache owns one reference to each texture. Two rows with the same key can both be
            // requested before either is cached; the second reply then finds the entry taken,
            // releases the old texture and stores its own. Retaining first keeps this correct when
            // both are the same texture.
            texture->retain();
            auto [it, added] = shared->imageCache.try_emplace(key, texture);
            if (!added) {
                if (it->second) it->second->release();
                it->second = texture;
            }
        }
    }
    // Failed replies count as well. Otherwise one missing photo would keep the page from finishing
    // and the overlay from going away.
    ++photosDone;
    qe::log(" i = %d", photosDone);
    if (photosDone == static_cast<int>(rows.size())) finishPage();
}

// While rowsHeld is 0 no further page has been requested, and the overlay can go at once. For
// later pages it stays up for another 0.1 s, until delayedLoading has put the scroll position
// back.
void LeaderboardSection::finishPage() {
    if (tableView) tableView->reloadData();
    if (rowsHeld == 0)
        removeChildByTag(kLoadingTag);
    else
        scheduleOnce([this](float dt) { delayedLoading(dt); }, 0.1f, kDelayedKey);
}

void LeaderboardSection::delayedLoading(float) {
    if (tableView && rows.size() >= 10) {
        const float height = tableView->getContentSize().height;
        // All cells are equally high, so height / rows is one row, and the offset leaves ten rows
        // hidden below the view. With 20 rows and a height of 1000 it is -500: row 10 stands at
        // the lower edge and the new page starts just beneath it.
        const qe::Vec2 offset{0, -10 * height / static_cast<float>(rows.size())};
        tableView->setContentOffset(offset, false);
        qe::log("[%f, %f, h=%f]", static_cast<double>(offset.x), static_cast<double>(offset.y),
                static_cast<double>(height));
    }
    // Cleared only after the list has moved away from its end; until then, drawing the last row
    // requests nothing.
    pageRequested = false;
    removeChildByTag(kLoadingTag);
}

// ---- rows -----------------------------------------------------------------------------------

qe::Sprite* LeaderboardSection::playerPhoto(ssize_t index) {
    // The kept sprite only lends its texture to a new framed node, so one photo can serve any
    // number of cells. A slot that is missing or empty passes a null texture.
    const std::vector<qe::Sprite*>& photos = KXSharedData::getSharedInstance()->leaderboardPhotos;
    qe::Sprite* held = index >= 0 && static_cast<size_t>(index) < photos.size()
                           ? photos[static_cast<size_t>(index)]
                           : nullptr;
    return roundphoto::framed(held ? held->getTexture() : nullptr, 0.7f * screenScale());
}

qe::TableViewCell* LeaderboardSection::tableCellAtIndex(qe::TableView* table, ssize_t idx) {
    // The size is made signed before 1 is subtracted, so an empty list gives -1 instead of
    // wrapping round to a huge number.
    if (idx >= static_cast<ssize_t>(rows.size()) - 1 && !pageRequested) {
        qe::log("MAX LIMIT");
        rowsHeld = static_cast<int>(heldRows().size());
        KXSharedData::getSharedInstance()->leaderboardSkip = rowsHeld;
        // A page is requested only if a full one still fits under kMaxRows. pageRequested is set
        // in either case, so at the limit this block does not run again with each draw.
        if (rowsHeld <= kMaxRows - pageSize) {
            showLoading();
            ParseX_Android::shared()->getleadrBoardData(rowsHeld, pageSize);
        }
        pageRequested = true;
    }

    const float scale = screenScale();
    const qe::Size vis = visible();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    // For an index outside the list this is an empty text, which the const reference keeps alive
    // to the end of the function; splitting and drawing then go on without a special case.
    const std::string& row = idx >= 0 && static_cast<size_t>(idx) < rows.size()
                                 ? rows[static_cast<size_t>(idx)]
                                 : std::string();
    const std::vector<std::string> pieces = KXSharedData::splitBeforSlash(row, '|');
    const std::string playerName = !pieces.empty() ? pieces[0] : std::string();
    const std::string points = pieces.size() > 1 ? pieces[1] : std::string();
    const std::string rank = std::to_string(idx + 1);  // "%zd"

    // Mirrored in Arabic: x measured from the right, anchors swapped.
    const bool rtl = arabic();
    // With a width of 480, x = 96 becomes 384, and an anchor of 0 becomes 1, so a node keeps
    // growing in the reading direction. The middle anchor 0.5 stays as it is.
    auto mx = [&](float x) { return rtl ? vis.width - x : x; };
    auto ax = [&](float a) { return rtl ? 1 - a : a; };

    qe::TableViewCell* cell = table->dequeueCell();
    if (cell) {
        // The frame is replaced rather than updated, while the labels get new texts. rankRoom and
        // nameRoom were measured when a cell was built and hold for every row, as the layout
        // depends on picture and screen sizes and not on the row.
        cell->removeChildByTag(kFrameTag);
        qe::Sprite* frame = playerPhoto(idx);
        frame->setAnchorPoint({ax(0), 0});
        frame->setPosition(mx(0.2f * vis.width), 0);
        cell->addChild(frame, 1, kFrameTag);
        if (auto* l = dynamic_cast<qe::Label*>(cell->getChildByTag(kRankTag))) {
            l->setString(rank);
            fitWidth(l, rankRoom);
        }
        if (auto* l = dynamic_cast<qe::Label*>(cell->getChildByTag(kNameTag))) {
            l->setString(playerName);
            ellipsize(l, nameRoom);
        }
        if (qe::Node* star = cell->getChildByTag(kStarTag))
            if (auto* l = dynamic_cast<qe::Label*>(star->getChildByTag(kXpTag)))
                l->setString(points);
        return cell;
    }

    cell = qe::TableViewCell::create();
    if (qe::Sprite* line =
            ui->nodeSprite("UI/cellSeparator.png", 2 * scale, 2 * scale, vis.width / 2, 0))
        cell->addChild(line);
    qe::Sprite* frame = playerPhoto(idx);
    frame->setAnchorPoint({ax(0), 0});
    frame->setPosition(mx(0.2f * vis.width), 0);
    cell->addChild(frame, 1, kFrameTag);
    const float photoX = 0.2f * vis.width;  // the frame's near edge, from the reading side
    const qe::Vec2 photoAt = frame->getPosition();
    const qe::Size photoSize = frame->getContentSize();

    // The rank ends just before the frame, one or two digits alike.
    rankRoom = photoX - 0.02f * vis.width - 4;
    // The rank ends 4 before the frame and may grow back to 2% of the width from the screen edge:
    // with a width of 480 it has 96 - 9.6 - 4 = 82.4, and longer numbers are fitted into that.
    if (qe::Label* rankLabel = ui->nodeLabel(rank, kGold, kBold, 30, mx(photoX - 4), photoAt.y)) {
        rankLabel->setAnchorPoint({ax(1), 0});
        fitWidth(rankLabel, rankRoom);
        cell->addChild(rankLabel, 1, kRankTag);
    }
    if (rows.empty()) return cell;
    // 0.7 * scale is the scale playerPhoto passes for the frame. The name is level with the
    // frame's middle and starts 1.5 drawn frame widths from its near edge, which leaves half a
    // width between them.
    const float nameY = photoAt.y + 0.5f * photoSize.height * scale * 0.7f;
    const float nameX = photoX + 1.5f * photoSize.width * scale * 0.7f;
    float starX = 0.8f * vis.width;
    if (qe::Sprite* star = ui->nodeSprite("UI/star.png", 0.4f * scale, 0.4f * scale, 0, nameY)) {
        const qe::Size ss = star->getContentSize();
        star->setAnchorPoint({ax(1), 0.5f});
        starX = 0.8f * vis.width - 1.5f * ss.width * scale * 0.4f;
        star->setPositionX(mx(starX));
        cell->addChild(star, 1, kStarTag);
        // As a child of the star the label uses the star's units and shrinks with it, so its size
        // of 35 is drawn as 14 times the screen scale.
        if (qe::Label* xpLabel =
                ui->nodeLabel(points, kGold, kBold, 35, rtl ? -0.3f * ss.width : 1.3f * ss.width,
                              ss.height / 2)) {
            xpLabel->setAnchorPoint({ax(0), 0.5f});
            star->addChild(xpLabel, 0, kXpTag);
        }
        starX -= ss.width * scale * 0.4f;  // the star's far edge
    }
    // The room runs from the name's start to the star's edge facing it, less 6; a longer name is
    // shortened to fit, both here and when the cell is reused.
    nameRoom = starX - nameX - 6;
    if (qe::Label* nameLabel = qe::Label::createWithSystemFont(playerName, "Arial", 13)) {
        nameLabel->setColor(kGold);
        nameLabel->setAnchorPoint({ax(0), 0.5f});
        nameLabel->setPosition(mx(nameX), nameY);
        ellipsize(nameLabel, nameRoom);
        cell->addChild(nameLabel, 1, kNameTag);
    }
    return cell;
}

// ---- leaving --------------------------------------------------------------------------------

void LeaderboardSection::gotoMainMenuBtnCliked(qe::Ref* sender) {
    // Timers and observers go first, so that no reload starts on a screen that is being taken
    // down. closing covers the photo replies still under way, because the layer lives on to the
    // end of the frame.
    unscheduleAllCallbacks();
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    KXWrapper::shared()->trackEvent(kCategory, "android", "UI",
                                    "Leaderboard Screen back button clicked");
    click();
    rows.clear();
    closing = true;
    // The back button's menu is running this callback: it lives to the end of the frame.
    if (auto* item = dynamic_cast<qe::Node*>(sender)) {
        for (qe::Node* n : {item, item->getParent()})
            if (n) {
                n->retain();
                n->autorelease();
            }
    }
    // Removing the layer from its parent may drop the last reference while this method is still
    // running; the extra one is released with the frame.
    retain();
    autorelease();
    // The table is detached from its data source before it goes, and the pointer is cleared so
    // that the destructor does not touch a table that no longer exists.
    if (tableView) tableView->setDataSource(nullptr);
    tableView = nullptr;
    removeAllChildren();
    removeFromParent();
}
