#pragma once
// Voice messages: the picker of languages and accents (SoundShop), the messages of one accent
// to listen to and buy (SoundShopBuy), and the messages the player owns to listen to and send
// during a match (PurchasedSounds). Buying and sending cost the prices in force
// (voiceMessagePrice, voiceSendPrice); the backend changes the balance. Each is a layer with its
// own table; the gameplay scene adds SoundShop or PurchasedSounds at z 100001, the store adds
// SoundShop at z 1001.
#include <string>
#include <vector>

#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Value.h"
#include "engine/widgets/TableView.h"

// The catalogue of "sounds.plist" and the voice-file rule, shared by the three layers.
namespace voicemessages {
// "sounds/<folder in lower case>/<name><variant>.mp3"
std::string variantPath(const std::string& folder, const std::string& name, int variant);
// A random variant, 1 to `count` (the random source modulo `count`, plus 1); 0 when count < 1.
int randomVariant(int count);
// The entries of an accent; nullptr when the catalogue lacks the language or the accent.
const qe::ValueVector* accentEntries(const std::string& language, const std::string& accent);
// The entry named by a purchase key "LANGUAGE/ACCENT/index"; nullptr when the key names none.
const qe::ValueMap* entryForKey(const std::string& purchaseKey, std::string* language = nullptr,
                                std::string* accent = nullptr);
// False (and the "Ooops!" message box naming `price`) when the store's "coins" is below it.
bool canAfford(int price);
// Every reason a part of the catalogue cannot be used (wrong shapes, missing fields, clips
// not found), one sentence each.
std::vector<std::string> catalogueProblems(const qe::ValueMap& catalogue);
}  // namespace voicemessages

class SoundShopBuy;

class SoundShop : public qe::Layer, public qe::TableViewDataSource, public qe::TableViewDelegate {
  public:
    static SoundShop* create();
    static qe::Scene* scene();
    static SoundShop* getInstance();
    bool init() override;
    ~SoundShop() override;
    void setBackground();
    void popUpLanguage();
    void initTableView();

    qe::Size cellSizeForTable(qe::TableView* table) override;
    qe::TableViewCell* tableCellAtIndex(qe::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(qe::TableView* table) override;
    void tableCellTouched(qe::TableView* table, qe::TableViewCell* cell) override;

    void backScreen(qe::Ref* sender);
    void backButton(qe::Ref* sender);
    void doNothing(qe::Ref*) {}

    std::vector<std::string> languageKeys;
    std::vector<std::string> accentKeys;
    std::string rowText;
    std::string chosenKey;
    qe::Sprite* popUp = nullptr;
    qe::Label* titleLabel = nullptr;
    qe::MenuItemSprite* closeButton = nullptr;
    qe::MenuItemSprite* levelBackButton = nullptr;
    qe::TableView* tableView = nullptr;
    SoundShopBuy* buyLayer = nullptr;
};

class SoundShopBuy : public qe::Layer,
                     public qe::TableViewDataSource,
                     public qe::TableViewDelegate {
  public:
    static SoundShopBuy* create();
    static qe::Scene* scene();
    static SoundShopBuy* getInstance();
    bool init() override;
    ~SoundShopBuy() override;
    void setBackground();
    void popUpLanguage();
    void initTableView();

    qe::Size cellSizeForTable(qe::TableView* table) override;
    qe::TableViewCell* tableCellAtIndex(qe::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(qe::TableView* table) override;
    void tableCellTouched(qe::TableView* table, qe::TableViewCell* cell) override;

    void soundPlayClicked(qe::Ref* sender);
    void buyBtnClicked(qe::Ref* sender);
    // REQUEST_REFUSED "voice-buy": the rows show the owned list the backend sent back.
    void purchaseRefused(qe::Ref* object);
    void backButton(qe::Ref* sender);
    void doNothing(qe::Ref*) {}

    // The purchase key of row `row`: "<soundShopPath>/<row>".
    std::string purchaseKey(size_t row) const;

    qe::ValueVector entries;
    std::string accentDisplayName;
    std::string accentFolder;
    qe::Sprite* popUp = nullptr;
    qe::Label* titleLabel = nullptr;
    qe::MenuItemSprite* backItem = nullptr;
    qe::TableView* tableView = nullptr;
    qe::Menu* rowMenu = nullptr;
};

class PurchasedSounds : public qe::Layer,
                        public qe::TableViewDataSource,
                        public qe::TableViewDelegate {
  public:
    static PurchasedSounds* create();
    static qe::Scene* scene();
    static PurchasedSounds* getInstance();
    bool init() override;
    ~PurchasedSounds() override;
    void setBackground();
    void popUpLanguage();
    void initTableView();

    qe::Size cellSizeForTable(qe::TableView* table) override;
    qe::TableViewCell* tableCellAtIndex(qe::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(qe::TableView* table) override;
    void tableCellTouched(qe::TableView* table, qe::TableViewCell* cell) override;

    void soundPlayClicked(qe::Ref* sender);
    void sendBtnClicked(qe::Ref* sender);
    void backButton(qe::Ref* sender);
    void backScreen(qe::Ref* sender);
    void doNothing(qe::Ref*) {}

    // A variant file of owned message `row`; empty when its key names no playable entry.
    std::string variantFile(size_t row) const;

    qe::Sprite* popUp = nullptr;
    qe::Label* titleLabel = nullptr;
    qe::MenuItemSprite* backItem = nullptr;
    qe::TableView* tableView = nullptr;
    qe::Menu* rowMenu = nullptr;
};
