#pragma once
// The achievements list: five fixed goals, each with a bar, the steps done out of the target
// and the coin reward it names. Every row reads its counter from the key-value store when it
// is drawn. The player profile adds it on top of itself at z 100.
#include <string>

#include "engine/scene/Scene.h"
#include "engine/widgets/TableView.h"

class Achievements : public qe::Layer,
                     public qe::TableViewDataSource,
                     public qe::TableViewDelegate {
  public:
    static Achievements* create(const std::string& openedFrom);
    using qe::Layer::init;
    bool init(const std::string& from);
    void setBackground();
    void initTableView();

    // The table's data source and delegate.
    qe::Size cellSizeForTable(qe::TableView* table) override;
    qe::TableViewCell* tableCellAtIndex(qe::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(qe::TableView* table) override;
    void tableCellTouched(qe::TableView* table, qe::TableViewCell* cell) override;

    void gotoMainMenuBtnCliked(qe::Ref* sender);
    void doNothing(qe::Ref*) {}

    struct Goal {
        const char* title;       // localisation key
        const char* counterKey;  // key-value store
        int target;
        int reward;
        const char* unitKey;  // localisation key
    };
    static constexpr int kGoalCount = 5;
    static const Goal kGoals[kGoalCount];
    // The bar's fill for a counter: 0 to 100, full at and above the target.
    static int percentageFor(int counter, int target);

    static constexpr int kTitleTag = 101;
    static constexpr int kBarBackgroundTag = 102;
    static constexpr int kStepsTag = 103;
    static constexpr int kBarTag = 106;
    static constexpr int kRewardTag = 150;
    static constexpr int kCoinTag = 201;
    static constexpr float kBarSeconds = 1.0f;

    std::string openedFrom;
    int currentSteps = 0;
    int targetSteps = 1;
    int percentage = 0;
    qe::TableView* tableView = nullptr;
};
