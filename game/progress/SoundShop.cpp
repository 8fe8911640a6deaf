/*
 * Three pop-up layers over one catalogue of voice clips, plus the lookups they share. The picker
 * goes from language to accent and opens the list of that accent's messages, where a clip can be
 * heard and bought; a third layer lists the bought messages and sends them during a match. The
 * layers share state through KXSharedData: soundShopLevel (0 languages, 1 accents, 2 messages) and
 * soundShopPath, which grows from "ENGLISH/" to "ENGLISH/AMERICAN". Path plus row number makes a
 * purchase key such as "ENGLISH/AMERICAN/3", and entryForKey turns that key back into a catalogue
 * entry. Each layer fills its lists and creates its pop-up before its table, because the table is
 * loaded as soon as it is made.
 */
#include "game/progress/SoundShop.h"

#include <algorithm>
#include <cctype>

#include "engine/base/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/Platform.h"
#include "engine/storage/FileUtils.h"
#include "game/core/Prices.h"
#include "game/online/JavaCall.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/online/ParseX_Android.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

// Plain pointers that own nothing: init sets each one and the destructor clears it, so getInstance
// gives the layer initialised last.
SoundShop* gShop = nullptr;
SoundShopBuy* gBuy = nullptr;
PurchasedSounds* gOwned = nullptr;

constexpr const char* kPopUpPicture = "UI/popUpSprite.png";
constexpr const char* kSeparator = "UI/cellSeparator.png";
constexpr const char* kPlayPicture = "UI/play-sound.png";
// A play button's tag is its row plus this offset, while buy and send buttons carry the bare row:
// row 3 has play tag 103 and buy tag 3. The click handlers subtract it again, so both sides must
// use the same constant.
constexpr int kPlayTagOffset = 100;
// Keeps the name labels' tags far above the small ones: row 2 gets 10001.
constexpr int kNameTagOffset = 9999;

// Goes through unsigned char because std::tolower is undefined for negative values, which a plain
// char can hold for bytes above 127.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The pattern must hold exactly one conversion of size_t width: "lang_%zd" with 2 gives "lang_2".
// Results longer than 63 characters are cut by the buffer.
std::string formatIndex(const char* pattern, size_t i) {
    char key[64];
    std::snprintf(key, sizeof key, pattern, i);
    return key;
}

KXSharedData* shared() {
    return KXSharedData::getSharedInstance();
}

// The size of a picture in design points (zero when it is missing).
qe::Size pictureSize(const char* picture) {
    qe::Sprite* s = qe::Sprite::create(picture);
    return s ? s->getContentSize() : qe::Size{};
}

// Where each of the three layers puts its table and rows, in fractions of the pop-up.
struct PopUpLayout {
    // The table's size and position are relative to the whole pop-up, and so is the row size,
    // which is not relative to the table. In a 300 x 230 pop-up the picker's table is 210 x 138 at
    // (60, 46) with rows of 195 x 41.4, so a little over three rows show at once.
    float tableW, tableH, tableX, tableY, rowW, rowH;
};
constexpr PopUpLayout kPickerLayout{0.7f, 0.6f, 0.2f, 0.2f, 0.65f, 0.18f};
constexpr PopUpLayout kBuyLayout{0.8f, 0.6f, 0.15f, 0.2f, 0.8f, 0.18f};
constexpr PopUpLayout kOwnedLayout{0.7f, 0.6f, 0.2f, 0.2f, 0.7f, 0.2f};

// The touch-swallowing background of a layer; a see-through one also dims what is behind.
void addBlocker(qe::Node* layer, const char* picture, std::function<void(qe::Ref*)> callback) {
    // The control covers the screen centre at screen scale and its callers pass a callback that
    // does nothing: it is there to take the touches. If it cannot be made, the layer goes on
    // without it.
    const float scale = screenScale();
    const qe::Vec2 mid = centre();
    if (auto* b = KXResouceHelper::getSharedInstance()->nodeButtonItemSprite(
            picture, picture, picture, scale, scale, mid.x, mid.y, callback)) {
        if (std::string(picture) == "UI/disabledSprite.png") dimUnder(b);
        qe::Menu* menu = qe::Menu::create(b);
        // A menu at the origin lets its items be placed in the coordinates of the layer.
        menu->setPosition(0, 0);
        layer->addChild(menu);
    }
}

// The pop-up and its title.
qe::Sprite* addPopUp(qe::Node* layer, const std::string& title, const char* font, float size,
                     qe::Label** titleOut) {
    const float scale = 1.08f * screenScale();
    const qe::Vec2 mid = centre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    qe::Sprite* popUp = ui->nodeSprite(kPopUpPicture, scale, scale, mid.x, mid.y);
    // Without the picture an empty sprite stands in, so that callers can use the result unchecked;
    // its content size then drives the layout of everything inside.
    if (!popUp) {
        popUp = qe::Sprite::create();
        popUp->setPosition(mid);
        popUp->setScale(scale);
    }
    layer->addChild(popUp, 1);
    // Title, table and rows are laid out in the pop-up's unscaled size, since its own scale
    // applies to its children as well.
    const qe::Size ps = popUp->getContentSize();
    *titleOut = ui->nodeLabel(title, kBrown, font, size, ps.width / 2, 0.9f * ps.height);
    if (*titleOut) popUp->addChild(*titleOut, 2);
    return popUp;
}

// The layer passes itself as source and delegate, and its destructor takes both back. The rows are
// loaded here, before the caller has stored the returned table, so the data source methods must
// not depend on the layer's tableView; they do need popUp and the lists to be set.
qe::TableView* addTable(qe::Sprite* popUp, qe::TableViewDataSource* source,
                        qe::TableViewDelegate* delegate, const PopUpLayout& layout) {
    const qe::Size ps = popUp->getContentSize();
    qe::TableView* table =
        qe::TableView::create(source, {layout.tableW * ps.width, layout.tableH * ps.height});
    table->setDirection(qe::ScrollView::Direction::VERTICAL);
    table->setVerticalFillOrder(qe::TableView::VerticalFillOrder::TOP_DOWN);
    table->setDelegate(delegate);
    table->setPosition(layout.tableX * ps.width, layout.tableY * ps.height);
    popUp->addChild(table, 10);
    table->reloadData();
    return table;
}

// The 300 x 230 fallback gives rows a usable size when there is no pop-up yet: 195 x 41.4 for the
// picker, 210 x 46 for the owned messages.
qe::Size rowSize(qe::Sprite* popUp, const PopUpLayout& layout) {
    const qe::Size ps = popUp ? popUp->getContentSize() : qe::Size{300, 230};
    return {layout.rowW * ps.width, layout.rowH * ps.height};
}

// A back control of the UI factory in a menu of its own on `layer`.
qe::MenuItemSprite* addBackControl(qe::Node* layer, int z, std::function<void(qe::Ref*)> callback) {
    const float scale = screenScale();
    const std::string back = localized("UI/back.png");
    auto* b = KXResouceHelper::getSharedInstance()->nodeButtonItemSprite(back, back, "", scale,
                                                                         scale, 0, 0, callback);
    if (!b) return nullptr;
    const qe::Size sz = b->getContentSize();
    // Placed only now because the position needs the control's size: half its scaled width and
    // height in from the top left corner. A 60 x 40 picture at scale 0.5 sits 15 to the right of
    // the left edge and 10 below the top.
    b->setPosition(origin().x + sz.width * scale / 2, top() - sz.height * scale / 2);
    qe::Menu* menu = qe::Menu::create(b);
    menu->setPosition(0, 0);
    layer->addChild(menu, z);
    return b;
}

// A missing field reads as an empty text, and in countOf as 0, which randomVariant turns into "no
// clip"; an incomplete entry therefore shows without text or stays silent.
std::string textOf(const qe::ValueMap& entry, const char* key) {
    auto it = entry.find(key);
    return it != entry.end() ? it->second.asString() : std::string();
}
int countOf(const qe::ValueMap& entry) {
    auto it = entry.find("count");
    return it != entry.end() ? it->second.asInt() : 0;
}

void playEffect(const std::string& file) {
    qe::log("%s", file.c_str());
    qe::AudioEngine::getInstance().playEffect(file);
}

}  // namespace

// ---- the catalogue --------------------------------------------------------------------------

namespace voicemessages {

// Only the folder is put in lower case, the name keeps its own: "AMERICAN", "Hello" and 2 give
// "sounds/american/Hello2.mp3".
std::string variantPath(const std::string& folder, const std::string& name, int variant) {
    return "sounds/" + lower(folder) + "/" + name + std::to_string(variant) + ".mp3";
}

// Variants count from 1, as the clip files do: with a count of 3 the remainder is 0 to 2 and the
// result 1 to 3. A result of 0 means there is nothing to play, and callers must check for it
// before building a path.
int randomVariant(int count) {
    if (count < 1) return 0;
    return static_cast<int>(qe::arc4random() % static_cast<uint32_t>(count)) + 1;
}

// The types are checked at both levels before the values are read as map or list. The result
// points into the shared catalogue, so it is valid only as long as that dictionary is left
// unchanged; copy the list to keep it longer.
const qe::ValueVector* accentEntries(const std::string& language, const std::string& accent) {
    const qe::ValueMap& catalogue = shared()->soundsDictionary;
    auto lang = catalogue.find(language);
    if (lang == catalogue.end() || lang->second.getType() != qe::Value::Type::MAP) return nullptr;
    auto acc = lang->second.asValueMap().find(accent);
    if (acc == lang->second.asValueMap().end() || acc->second.getType() != qe::Value::Type::VECTOR)
        return nullptr;
    return &acc->second.asValueVector();
}

// Reverses SoundShopBuy::purchaseKey: "ENGLISH/AMERICAN/3" is the fourth message of that accent.
// Returns nullptr when the catalogue has no such message, and writes the two outputs only on
// success, so a caller's strings stay as they were on failure.
const qe::ValueMap* entryForKey(const std::string& purchaseKey, std::string* language,
                                std::string* accent) {
    const std::vector<std::string> pieces = KXSharedData::splitBeforSlash(purchaseKey, '/');
    if (pieces.size() < 3) return nullptr;
    const qe::ValueVector* entries = accentEntries(pieces[0], pieces[1]);
    // An empty index has to be refused here, since strtoul would read it as 0 and end on the
    // terminator, naming the first message.
    if (!entries || pieces[2].empty()) return nullptr;
    char* end = nullptr;
    const unsigned long index = std::strtoul(pieces[2].c_str(), &end, 10);
    // The whole piece must be a number: for "3a" the parse stops at the letter and the key is
    // refused. Numbers past the end of the list are refused too.
    if (*end != '\0' || index >= entries->size()) return nullptr;
    const qe::Value& entry = (*entries)[index];
    if (entry.getType() != qe::Value::Type::MAP) return nullptr;
    if (language) *language = pieces[0];
    if (accent) *accent = pieces[1];
    return &entry.asValueMap();
}

// Has a visible effect: on false the player has already been shown the price message, so callers
// just return. A balance equal to the price is enough. It takes no coins; the caller does that
// with updateCoins.
bool canAfford(int price) {
    if (qe::KeyValueStore::getInstance().getIntegerForKey("coins") >= price) return true;
    qe::messageBox(notEnoughCoinsText(price), localized("Ooops!"));
    return false;
}

// Collects every problem instead of stopping at the first: a bad language, accent or message is
// reported and skipped, and the walk goes on with the next. An empty result means that nothing was
// found wrong.
std::vector<std::string> catalogueProblems(const qe::ValueMap& catalogue) {
    constexpr int kMostVariants = 100;
    std::vector<std::string> out;
    if (catalogue.empty()) out.push_back("it holds no languages");
    auto& files = qe::FileUtils::getInstance();
    for (const auto& [language, accents] : catalogue) {
        if (accents.getType() != qe::Value::Type::MAP) {
            out.push_back("the language \"" + language + "\" is not a dictionary of accents");
            continue;
        }
        for (const auto& [accent, entries] : accents.asValueMap()) {
            const std::string where = language + "/" + accent;
            if (entries.getType() != qe::Value::Type::VECTOR) {
                out.push_back("the accent \"" + where + "\" is not a list of messages");
                continue;
            }
            const qe::ValueVector& list = entries.asValueVector();
            for (size_t i = 0; i < list.size(); ++i) {
                const std::string at = "message " + where + "/" + std::to_string(i);
                if (list[i].getType() != qe::Value::Type::MAP) {
                    out.push_back(at + " is not a dictionary");
                    continue;
                }
                const qe::ValueMap& entry = list[i].asValueMap();
                // Returns the field only if it is present with the wanted type; otherwise it
                // records the problem itself, so the code below can skip the entry without another
                // report.
                auto field = [&](const char* key, qe::Value::Type type) -> const qe::Value* {
                    auto it = entry.find(key);
                    if (it != entry.end() && it->second.getType() == type) return &it->second;
                    out.push_back(at + " has no " +
                                  (type == qe::Value::Type::STRING ? "text" : "whole number") +
                                  " \"" + key + "\"");
                    return nullptr;
                };
                const qe::Value* name = field("name", qe::Value::Type::STRING);
                const qe::Value* count = field("count", qe::Value::Type::INTEGER);
                // Checked for the report only: the clip names are built from name and count, so
                // the files are still looked up when this text is missing.
                field("displayName", qe::Value::Type::STRING);
                if (!name || !count) continue;
                const int n = count->asInt();
                // The upper bound also limits the file lookups below: a count of 100 is checked
                // clip by clip, one of 101 is reported and skipped.
                if (n < 1 || n > kMostVariants) {
                    out.push_back(at + " has a \"count\" of " + std::to_string(n) + " (1 to " +
                                  std::to_string(kMostVariants) + " clips)");
                    continue;
                }
                // Runs from 1 to n, the same range randomVariant draws from, so each clip that
                // could be picked is looked up.
                for (int v = 1; v <= n; ++v) {
                    const std::string clip = variantPath(accent, name->asString(), v);
                    if (!files.isFileExist(clip))
                        out.push_back(at + " names the clip \"" + clip + "\", which is missing");
                }
            }
        }
    }
    return out;
}

}  // namespace voicemessages

// ---- the picker -----------------------------------------------------------------------------

SoundShop* SoundShop::create() {
    return qe::createAutoreleased<SoundShop>();
}
qe::Scene* SoundShop::scene() {
    qe::Scene* s = qe::Scene::create();
    if (SoundShop* layer = SoundShop::create()) s->addChild(layer);
    return s;
}
SoundShop* SoundShop::getInstance() {
    return gShop;
}
SoundShop::~SoundShop() {
    // The table was given plain pointers to this layer; they are taken back so that a table that
    // lives on cannot call a destroyed object.
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
    // Compared first because a newer layer may have registered itself already, and its pointer
    // must stay.
    if (gShop == this) gShop = nullptr;
}

bool SoundShop::init() {
    if (!qe::Layer::init()) return false;
    gShop = this;
    KXSharedData* s = shared();
    // The level and path live in the shared data and outlast the layer, so they are reset for each
    // opening. This and languageKeys must come before popUpLanguage, which loads the table from
    // them.
    s->soundShopLevel = 0;
    s->soundShopPath.clear();
    languageKeys = s->allKeysofDic(s->soundsDictionary);
    setBackground();
    popUpLanguage();
    return true;
}

void SoundShop::setBackground() {
    addBlocker(this, "empty_overlay.png", [this](qe::Ref* r) { doNothing(r); });
}

void SoundShop::popUpLanguage() {
    popUp = addPopUp(this, localized("Sounds Picker"), kSerif, 14, &titleLabel);
    closeButton = addBackControl(this, 10, [this](qe::Ref* r) { backScreen(r); });
    // Sits in the same corner as the close control but one z higher. It is hidden at the language
    // level, where the close control serves, and shown at the accent level, where it covers it.
    levelBackButton = addBackControl(this, 11, [this](qe::Ref* r) { backButton(r); });
    if (levelBackButton) levelBackButton->setVisible(false);
    initTableView();
}

void SoundShop::initTableView() {
    tableView = addTable(popUp, this, this, kPickerLayout);
}

qe::Size SoundShop::cellSizeForTable(qe::TableView*) {
    return rowSize(popUp, kPickerLayout);
}

// Level 2 also counts accents: the picker stays in place under the message list and must still
// show the rows it was opened from.
ssize_t SoundShop::numberOfCellsInTableView(qe::TableView*) {
    return static_cast<ssize_t>(shared()->soundShopLevel == 0 ? languageKeys.size()
                                                              : accentKeys.size());
}

qe::TableViewCell* SoundShop::tableCellAtIndex(qe::TableView*, ssize_t idx) {
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    auto* cell = qe::TableViewCell::create();
    const std::vector<std::string>& list =
        shared()->soundShopLevel == 0 ? languageKeys : accentKeys;
    if (idx < 0 || static_cast<size_t>(idx) >= list.size()) return cell;
    const qe::Size row = rowSize(popUp, kPickerLayout);
    const qe::Size separator = pictureSize(kSeparator);
    if (qe::Sprite* line = ui->nodeSprite(kSeparator, 1.1f, 1.1f, 1.1f * separator.width / 2, 0))
        cell->addChild(line);
    // In Arabic the row reads from the right and its arrow points left.
    const bool rtl = arabic();
    if (qe::Sprite* arrow = ui->nodeSprite("UI/next-button.png", 0.47f, 0.47f, 0, 0)) {
        arrow->setAnchorPoint({0, 0});
        arrow->setFlippedX(rtl);
        arrow->setPosition(rtl ? 0.f : 0.9f * separator.width,
                           0.4f * arrow->getContentSize().height * 0.47f);
        cell->addChild(arrow);
    }
    // The keys come from the catalogue, the shown text from the localisation. Languages are
    // matched by key; Arabic accents are matched by position, row 2 showing "lang_2", so the order
    // of accentKeys must agree with the numbering of those texts.
    rowText = list[static_cast<size_t>(idx)];
    const std::string arabicName = localized("ARABIC");
    std::string text;
    if (rowText == "ARABIC")
        text = arabicName;
    else if (rowText == "ENGLISH")
        text = localized("ENGLISH");
    else if (shared()->voiceLanguage == arabicName)
        text = localized(formatIndex("lang_%zd", static_cast<size_t>(idx)));
    else
        text = localized("AMERICAN");
    if (qe::Label* label =
            ui->nodeLabel(text, kBrown, kSerif, 14, (rtl ? 0.88f : 0.1f) * separator.width, 0)) {
        label->setAnchorPoint({rtl ? 1.f : 0.f, 0.5f});
        // The height follows the label but is capped at 0.6 of the row: in a row of 41.4, a label
        // 12 high sits at 18, while one 20 high would reach 30 and is held at 24.84.
        label->setPositionY(std::min(1.5f * label->getContentSize().height, 0.6f * row.height));
        cell->addChild(label);
    }
    return cell;
}

void SoundShop::tableCellTouched(qe::TableView*, qe::TableViewCell* cell) {
    if (!cell) return;
    const ssize_t i = cell->getIdx();
    KXSharedData* s = shared();
    if (s->soundShopLevel == 0) {
        if (i < 0 || static_cast<size_t>(i) >= languageKeys.size()) return;
        chosenKey = languageKeys[static_cast<size_t>(i)];
        // For Arabic the localised name is stored, and the row texts and
        // SoundShopBuy::popUpLanguage compare against that same localised name. The path below
        // takes the untranslated key, because it is used to search the catalogue.
        s->voiceLanguage = chosenKey == "ARABIC" ? localized("ARABIC") : chosenKey;
        if (titleLabel) titleLabel->setString(s->voiceLanguage);
        auto lang = s->soundsDictionary.find(chosenKey);
        accentKeys =
            lang != s->soundsDictionary.end() && lang->second.getType() == qe::Value::Type::MAP
                ? s->allKeysofDic(lang->second.asValueMap())
                : std::vector<std::string>{};
        s->soundShopPath += chosenKey + "/";
        // The level and accentKeys must both be set before the reload, which reads them for the
        // number and text of the rows.
        s->soundShopLevel = 1;
        if (levelBackButton) levelBackButton->setVisible(true);
        if (tableView) tableView->reloadData();
        return;
    }
    // Level 2 means a message list is already open, so a further touch on the picker's rows does
    // not open a second one or lengthen the path again.
    if (s->soundShopLevel != 1 || i < 0 || static_cast<size_t>(i) >= accentKeys.size()) return;
    s->soundShopLevel = 2;
    s->soundLanguageIndex = static_cast<int>(i);
    s->soundShopCategory = accentKeys[static_cast<size_t>(i)];
    // The path ends in "/" here, so the accent completes it, as in "ENGLISH/AMERICAN". Path and
    // soundLanguageIndex have to be in place before SoundShopBuy::create, whose init reads both.
    s->soundShopPath += s->soundShopCategory;
    qe::log("%s", s->soundShopPath.c_str());
    buyLayer = SoundShopBuy::create();
    if (buyLayer) addChild(buyLayer, 100);
}

// Returns from accents to languages. The level goes back to 0 before the reload so that the table
// asks for languageKeys again.
void SoundShop::backButton(qe::Ref*) {
    KXSharedData* s = shared();
    s->soundShopPath.clear();
    qe::log("path : %s", s->soundShopPath.c_str());
    s->soundShopLevel = 0;
    languageKeys = s->allKeysofDic(s->soundsDictionary);
    if (titleLabel) titleLabel->setString(localized("Sounds Picker"));
    if (levelBackButton) levelBackButton->setVisible(false);
    if (tableView) tableView->reloadData();
}

void SoundShop::backScreen(qe::Ref*) {
    removeSafely(this);
}

// ---- the messages of one accent -------------------------------------------------------------

SoundShopBuy* SoundShopBuy::create() {
    return qe::createAutoreleased<SoundShopBuy>();
}
qe::Scene* SoundShopBuy::scene() {
    qe::Scene* s = qe::Scene::create();
    if (SoundShopBuy* layer = SoundShopBuy::create()) s->addChild(layer);
    return s;
}
SoundShopBuy* SoundShopBuy::getInstance() {
    return gBuy;
}
SoundShopBuy::~SoundShopBuy() {
    // The observer's callback captures this layer, so it must be gone before the layer is.
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
    if (gBuy == this) gBuy = nullptr;
}

bool SoundShopBuy::init() {
    if (!qe::Layer::init()) return false;
    gBuy = this;
    // Takes language and accent from the path the picker has just completed. The list is copied,
    // so rows keep their index while the layer is open; if the path names no accent, the list
    // stays empty and the table shows no rows. All this precedes popUpLanguage, which loads the
    // table.
    const std::vector<std::string> pieces =
        KXSharedData::splitBeforSlash(shared()->soundShopPath, '/');
    if (pieces.size() >= 2)
        if (const qe::ValueVector* found = voicemessages::accentEntries(pieces[0], pieces[1]))
            entries = *found;
    setBackground();
    popUpLanguage();
    qe::NotificationCenter::getInstance().addObserver(
        this, [this](qe::Ref* o) { purchaseRefused(o); }, "REQUEST_REFUSED");
    return true;
}

void SoundShopBuy::setBackground() {
    addBlocker(this, "UI/disabledSprite.png", [this](qe::Ref* r) { doNothing(r); });
}

// Works out the accent's names before the pop-up uses one as its title. For Arabic, index 2 takes
// the folder from "langForPath_2" and the shown name from "lang_2"; a negative index counts as 0.
// The path is left alone, so purchase keys keep the catalogue's own accent key.
void SoundShopBuy::popUpLanguage() {
    KXSharedData* s = shared();
    if (s->voiceLanguage != localized("ARABIC")) {
        accentDisplayName = accentFolder = "AMERICAN";
    } else {
        const auto index = static_cast<size_t>(std::max(s->soundLanguageIndex, 0));
        accentFolder = localized(formatIndex("langForPath_%zd", index));
        s->soundShopCategory = localized(formatIndex("lang_%zd", index));
        accentDisplayName = s->soundShopCategory;
    }
    popUp = addPopUp(this, accentDisplayName, kBold, 15, &titleLabel);
    backItem = addBackControl(this, 11, [this](qe::Ref* r) { backButton(r); });
    initTableView();
}

void SoundShopBuy::initTableView() {
    tableView = addTable(popUp, this, this, kBuyLayout);
}

qe::Size SoundShopBuy::cellSizeForTable(qe::TableView*) {
    return rowSize(popUp, kBuyLayout);
}

ssize_t SoundShopBuy::numberOfCellsInTableView(qe::TableView*) {
    return static_cast<ssize_t>(entries.size());
}

// This text is what gets stored as the purchase and what entryForKey later resolves. It holds the
// message's position, so reordering the catalogue's list would make stored purchases point to
// other messages.
std::string SoundShopBuy::purchaseKey(size_t row) const {
    return shared()->soundShopPath + "/" + std::to_string(row);
}

qe::TableViewCell* SoundShopBuy::tableCellAtIndex(qe::TableView*, ssize_t idx) {
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    auto* cell = qe::TableViewCell::create();
    if (idx < 0 || static_cast<size_t>(idx) >= entries.size() ||
        entries[static_cast<size_t>(idx)].getType() != qe::Value::Type::MAP)
        return cell;
    const auto i = static_cast<size_t>(idx);
    const qe::ValueMap& entry = entries[i].asValueMap();
    const qe::Size row = rowSize(popUp, kBuyLayout);
    const qe::Size separator = pictureSize(kSeparator);

    const std::string key = purchaseKey(i);
    qe::log("SP = %s", key.c_str());
    const std::vector<std::string>& owned = shared()->purchasedVoiceMessages;
    // Ownership is looked up afresh each time a row is built, so reloading the table is enough to
    // bring the buy buttons in line with the list.
    const bool isOwned = std::find(owned.begin(), owned.end(), key) != owned.end();
    if (isOwned) qe::log("PURCHASED");

    qe::Sprite* line = ui->nodeSprite(kSeparator, 1.45f, 1.45f, 0.4f * 1.45f * separator.width, 0);
    if (line) cell->addChild(line);
    // The member refers to the menu of the row built last, not to one menu shared by the table.
    rowMenu = qe::Menu::create();
    rowMenu->setPosition(0, 0);
    float rowRight = separator.width;  // the right end of the row's buttons and texts
    const std::string buy = localized("UI/buy.png");
    if (auto* b = ui->nodeButtonItemSprite(buy, buy, "", 0.8f, 0.8f, 0.95f * separator.width, 0,
                                           [this](qe::Ref* r) { buyBtnClicked(r); })) {
        b->setAnchorPoint({0, 0});
        // The anchor is the bottom left corner, so centring is done by hand with the scaled
        // height: a button 30 high in a row of 41.4 gets (41.4 - 24) / 2 = 8.7.
        b->setPositionY((row.height - 0.8f * b->getContentSize().height) / 2);
        b->setTag(static_cast<int>(i));
        // An owned message's button is hidden rather than left out, so it still sets rowRight and
        // the rows keep the same extent.
        b->setVisible(!isOwned);
        rowMenu->addChild(b);
        rowRight = b->getBoundingBox().getMaxX();
    }
    if (auto* p = ui->nodeButtonItemSprite(kPlayPicture, kPlayPicture, "", 0.4f, 0.4f,
                                           0.07f * separator.width, row.height / 2,
                                           [this](qe::Ref* r) { soundPlayClicked(r); })) {
        p->setTag(static_cast<int>(i) + kPlayTagOffset);
        rowMenu->addChild(p);
    }
    cell->addChild(rowMenu, 1);

    const std::string name = textOf(entry, "displayName");
    qe::Label* label = accentDisplayName != "american"
                           ? qe::Label::createWithSystemFont(name, kBold, 13)
                           : ui->nodeLabel(name, kBrown, kBold, 12, 0, 0);
    if (label) {
        label->setColor(kBrown);
        label->setAnchorPoint({0, 0.5f});
        label->setPosition(0.175f * separator.width, row.height / 2);
        cell->addChild(label, 1);
    }
    // Done last, when the row's children are all in the cell.
    if (arabic()) mirrorRow(cell, rowRight, line);
    return cell;
}

void SoundShopBuy::tableCellTouched(qe::TableView*, qe::TableViewCell* cell) {
    qe::log(" CEll %zd ", cell ? cell->getIdx() : ssize_t{-1});
}

// Gets the row back from the tag, 103 being row 3, and draws a new variant on each press, so
// repeated presses can play different clips. An entry without a positive count plays nothing.
void SoundShopBuy::soundPlayClicked(qe::Ref* sender) {
    auto* item = dynamic_cast<qe::Node*>(sender);
    if (!item) return;
    const int row = item->getTag() - kPlayTagOffset;
    if (row < 0 || static_cast<size_t>(row) >= entries.size() ||
        entries[static_cast<size_t>(row)].getType() != qe::Value::Type::MAP)
        return;
    const qe::ValueMap& entry = entries[static_cast<size_t>(row)].asValueMap();
    const std::string folder = lower(arabic() ? accentFolder : accentDisplayName);
    qe::log(" pathLang : %s", folder.c_str());
    const int variant = voicemessages::randomVariant(countOf(entry));
    if (variant == 0) return;
    playEffect(voicemessages::variantPath(folder, textOf(entry, "name"), variant));
}

// The row's tag gives the purchase key. The balance is checked before anything changes; then the
// key joins the shared list, the coins are taken and the whole list is sent for storage, in which
// the new key must already be present.
void SoundShopBuy::buyBtnClicked(qe::Ref* sender) {
    auto* item = dynamic_cast<qe::Node*>(sender);
    if (!item || item->getTag() < 0) return;
    const std::string key = purchaseKey(static_cast<size_t>(item->getTag()));
    const int price = prices().voiceMessagePrice;
    if (!voicemessages::canAfford(price)) return;
    std::vector<std::string>& owned = shared()->purchasedVoiceMessages;
    owned.push_back(key);
    ParseX_Android::shared()->updateCoins(-price, CounterReason::VoiceBuy);
    // The backend's copy replaces the list when a match starts: it keeps the purchase.
    javacall::callVoid(ParseX_Android::kClass, "saveSoundsOfPlayer", "(Ljava/lang/String;)V",
                       javacall::joinFollowedBy(owned, '^'));
    // Hiding the pressed button spares a reload; rows built later find the key in the owned list
    // and hide theirs.
    item->setVisible(false);
}

// Other refused requests arrive under the same notification, so the reason is compared first. The
// reload then builds the rows again from the current list of owned messages, which decides whether
// a buy button shows.
void SoundShopBuy::purchaseRefused(qe::Ref* object) {
    auto* request = dynamic_cast<qe::StringRef*>(object);
    if (!request || request->value != counterReasonName(CounterReason::VoiceBuy)) return;
    if (tableView) tableView->reloadData();
}

void SoundShopBuy::backButton(qe::Ref*) {
    KXSharedData* s = shared();
    const std::vector<std::string> pieces = KXSharedData::splitBeforSlash(s->soundShopPath, '/');
    // Drops the accent and keeps the slash, "ENGLISH/AMERICAN" becoming "ENGLISH/", so that the
    // next accent touched can simply be appended.
    s->soundShopPath = (pieces.empty() ? std::string() : pieces[0]) + "/";
    qe::log("path : %s", s->soundShopPath.c_str());
    // Lets the picker take row touches again. Its accent rows are still loaded, so it needs no
    // reload.
    s->soundShopLevel = 1;
    // Comes last, as the layer may not outlive its removal.
    removeSafely(this);
}

// ---- the messages the player owns -----------------------------------------------------------

PurchasedSounds* PurchasedSounds::create() {
    return qe::createAutoreleased<PurchasedSounds>();
}
qe::Scene* PurchasedSounds::scene() {
    qe::Scene* s = qe::Scene::create();
    if (PurchasedSounds* layer = PurchasedSounds::create()) s->addChild(layer);
    return s;
}
PurchasedSounds* PurchasedSounds::getInstance() {
    return gOwned;
}
PurchasedSounds::~PurchasedSounds() {
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
    if (gOwned == this) gOwned = nullptr;
}

bool PurchasedSounds::init() {
    if (!qe::Layer::init()) return false;
    gOwned = this;
    setBackground();
    popUpLanguage();
    return true;
}

void PurchasedSounds::setBackground() {
    addBlocker(this, "UI/disabledSprite.png", [this](qe::Ref* r) { doNothing(r); });
}

void PurchasedSounds::popUpLanguage() {
    popUp = addPopUp(this, localized("Sounds"), kBold, 14, &titleLabel);
    const std::string back = localized("UI/back.png");
    const qe::Size ps = popUp->getContentSize();
    // Placed inside the pop-up, at the middle of its lower edge, so the coordinates are the
    // pop-up's own and the menu is added there and not to the layer.
    backItem = KXResouceHelper::getSharedInstance()->nodeButtonItemSprite(
        back, back, "", 0.8f, 0.8f, ps.width / 2, 0.1f * ps.height,
        [this](qe::Ref* r) { backButton(r); });
    if (backItem) {
        qe::Menu* menu = qe::Menu::create(backItem);
        menu->setPosition(0, 0);
        popUp->addChild(menu, 11);
    }
    initTableView();
}

void PurchasedSounds::initTableView() {
    tableView = addTable(popUp, this, this, kOwnedLayout);
}

qe::Size PurchasedSounds::cellSizeForTable(qe::TableView*) {
    return rowSize(popUp, kOwnedLayout);
}

// Reads the shared list directly, without a copy in the layer, so each reload follows the
// purchases as they stand.
ssize_t PurchasedSounds::numberOfCellsInTableView(qe::TableView*) {
    return static_cast<ssize_t>(shared()->purchasedVoiceMessages.size());
}

// Picks a clip for an owned row, at random on each call. The result is empty when the row is out
// of range, its key names no message of the catalogue or the message has no variants; callers must
// then do nothing.
std::string PurchasedSounds::variantFile(size_t row) const {
    const std::vector<std::string>& owned = shared()->purchasedVoiceMessages;
    if (row >= owned.size()) return {};
    std::string accent;
    const qe::ValueMap* entry = voicemessages::entryForKey(owned[row], nullptr, &accent);
    if (!entry) return {};
    const int variant = voicemessages::randomVariant(countOf(*entry));
    if (variant == 0) return {};
    return voicemessages::variantPath(accent, textOf(*entry, "name"), variant);
}

qe::TableViewCell* PurchasedSounds::tableCellAtIndex(qe::TableView*, ssize_t idx) {
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    auto* cell = qe::TableViewCell::create();
    const std::vector<std::string>& owned = shared()->purchasedVoiceMessages;
    if (idx < 0 || static_cast<size_t>(idx) >= owned.size()) return cell;
    const auto i = static_cast<size_t>(idx);
    const qe::Size row = rowSize(popUp, kOwnedLayout);
    const qe::Size separator = pictureSize(kSeparator);
    const float lineWidth = 1.3f * separator.width;
    std::string language, accent;
    // On nullptr both texts stay empty, and the row shows the raw key in place of a name.
    const qe::ValueMap* entry = voicemessages::entryForKey(owned[i], &language, &accent);

    qe::Sprite* ownedLine = ui->nodeSprite(kSeparator, 1.3f, 1.3f, lineWidth / 2, 0);
    if (ownedLine) cell->addChild(ownedLine);
    // Play on the left, the name ending at the middle, the accent after it, send on the right.
    const float w = row.width;
    rowMenu = qe::Menu::create();
    rowMenu->setPosition(0, 0);
    // Starting values for a row without buttons: the name may then reach almost to the left edge.
    // Each button that is made narrows the room to its own inner edge.
    float playRight = 0.02f * w, sendLeft = w;
    if (entry) {
        // A key that names no message of the catalogue shows without its buttons.
        if (auto* send = ui->nodeButtonItemSprite("UI/send_btm.png", "UI/send_btm.png", "", 0.4f,
                                                  0.4f, 0, row.height / 2,
                                                  [this](qe::Ref* r) { sendBtnClicked(r); })) {
            send->setTag(static_cast<int>(i));
            send->setPositionX(w - 0.6f * send->getContentSize().width * 0.4f);
            sendLeft = send->getBoundingBox().getMinX();
            rowMenu->addChild(send);
        }
        if (auto* p = ui->nodeButtonItemSprite(kPlayPicture, kPlayPicture, "", 0.4f, 0.4f, 0,
                                               row.height / 2,
                                               [this](qe::Ref* r) { soundPlayClicked(r); })) {
            p->setTag(static_cast<int>(i) + kPlayTagOffset);
            p->setPositionX(0.6f * p->getContentSize().width * 0.4f);
            playRight = p->getBoundingBox().getMaxX();
            rowMenu->addChild(p);
        }
    }
    cell->addChild(rowMenu, 1);

    constexpr float gap = 4;
    const float middle = 0.5f * w;
    const std::string name = entry ? textOf(*entry, "displayName") : owned[i];
    qe::Label* label = language != "ARABIC" ? ui->nodeLabel(name, kBrown, kBold, 8, 0, 0)
                                            : qe::Label::createWithSystemFont(name, kBold, 10);
    if (label) {
        label->setColor(kBrown);
        label->setAnchorPoint({1, 0.5f});
        label->setPosition(middle, row.height / 2);
        // Shrinks the name to the space between the play button and the middle. With w 210,
        // playRight 22 and sendLeft 188, the name gets 105 - 22 - 4 = 79 and the accent 188 - 105
        // - 8 = 75, one gap on either side of it.
        fitWidth(label, middle - playRight - gap);
        cell->addChild(label, 1, static_cast<int>(i) + kNameTagOffset);
    }
    if (entry)
        if (qe::Label* accentLabel =
                ui->nodeLabel("| " + localized("Accent:") + " " + localized(accent), kBrown, kBold,
                              7, middle + gap, 0)) {
            accentLabel->setAnchorPoint({0, 0.5f});
            accentLabel->setPositionY(row.height / 2);
            fitWidth(accentLabel, sendLeft - middle - 2 * gap);
            cell->addChild(accentLabel, 1);
        }
    if (arabic()) mirrorRow(cell, w, ownedLine);
    return cell;
}

void PurchasedSounds::tableCellTouched(qe::TableView*, qe::TableViewCell* cell) {
    qe::log(" CEll %zd ", cell ? cell->getIdx() : ssize_t{-1});
}

void PurchasedSounds::soundPlayClicked(qe::Ref* sender) {
    auto* item = dynamic_cast<qe::Node*>(sender);
    // Tags below the offset are turned away before the subtraction, whose negative result would
    // become a huge row number once unsigned.
    if (!item || item->getTag() < kPlayTagOffset) return;
    const std::string file = variantFile(static_cast<size_t>(item->getTag() - kPlayTagOffset));
    if (!file.empty()) playEffect(file);
}

// Sends an owned message and charges for it. The clip is settled first, so a row without one costs
// nothing, and the balance is checked before anything is heard or sent.
void PurchasedSounds::sendBtnClicked(qe::Ref* sender) {
    auto* item = dynamic_cast<qe::Node*>(sender);
    if (!item || item->getTag() < 0) return;
    const std::string file = variantFile(static_cast<size_t>(item->getTag()));
    if (file.empty()) return;
    const int price = prices().voiceSendPrice;
    if (!voicemessages::canAfford(price)) return;
    KXSharedData* s = shared();
    // The variant was drawn once above, so the sender hears the same clip whose path goes out to
    // the others.
    playEffect(file);
    // On auto-pilot nothing is sent. Otherwise a room match goes through the backend to the ids in
    // roomPlayerIds, and a real-time match through the bridge. The charge below tests the room
    // match first, so in a room it is booked as RoomVoice even on auto-pilot.
    if (!s->isAutoPilot) {
        if (s->isRoomMatch)
            ParseX_Android::shared()->sendSound(file, s->roomPlayerIds);
        else
            KXMultiplayerBridge::shared()->sendMessegeToOtherPlayer(file.c_str(), "VOICE_MSG");
    }
    // The auto-pilot's message is heard here only, and paid all the same; a real-time match's
    // is paid by its relay.
    ParseX_Android::shared()->updateCoins(-price, s->isRoomMatch   ? CounterReason::RoomVoice
                                                  : s->isAutoPilot ? CounterReason::VoiceSend
                                                                   : CounterReason::MatchVoice);
}

void PurchasedSounds::backButton(qe::Ref*) {
    removeSafely(this);
}
void PurchasedSounds::backScreen(qe::Ref*) {
    removeSafely(this);
}
