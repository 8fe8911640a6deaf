#pragma once
// The store: a video that earns coins and the way into the voice-message shop. The main menu
// adds it at the origin, z 100; its back button has the main menu remove it.
#include "engine/scene/Scene.h"
#include "engine/widgets/TableView.h"

class KXShopMenu : public qe::Layer, public qe::TableViewDataSource, public qe::TableViewDelegate {
  public:
    static KXShopMenu* create();
    static qe::Scene* scene();
    // The store built last (nullptr once it is gone).
    static KXShopMenu* getInstance();
    bool init() override;
    ~KXShopMenu() override;
    void setBackground();
    void initTableView();

    qe::Size cellSizeForTable(qe::TableView* table) override;
    qe::TableViewCell* tableCellAtIndex(qe::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(qe::TableView* table) override;
    void tableCellTouched(qe::TableView* table, qe::TableViewCell* cell) override;

    void videoBtnClicked(qe::Ref* sender);
    void inAppClicked(qe::Ref* sender);
    void backScreen(qe::Ref* sender);
    void doNothing(qe::Ref*) {}

    static constexpr int kTextTag = 777;
    static constexpr int kSoundShopZ = 1001;
    static constexpr const char* kEnglishText =
        "  Purchase Sounds\n-listen your favorite sounds\n  and purchase them";

    qe::TableView* tableView = nullptr;
};
