#pragma once
// One list panel of the player picker: "UI/playerListPopUp.png" with a table of player
// records ("name|invitationId"), each row showing the name. Its tag says which list it shows:
// 91 the players offered, 92 the players selected. Touching a row moves the record to the other
// list (the shared `allPlayersNameAndIds` and `selectedPlayers`) and posts the notification
// on which the picker reloads the other panel. The panel is centred on the layer's position.
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/TableView.h"

class PRPlayerSelection : public qe::Layer,
                          public qe::TableViewDataSource,
                          public qe::TableViewDelegate {
  public:
    static PRPlayerSelection* create(const std::vector<std::string>& players, int panelTag);
    ~PRPlayerSelection() override;
    using qe::Layer::init;
    bool init(std::vector<std::string> players, int panelTag);

    // Shows `players` from now on.
    void setPlayers(const std::vector<std::string>& players);
    void reloadList();

    qe::Size cellSizeForTable(qe::TableView* table) override;
    qe::TableViewCell* tableCellAtIndex(qe::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(qe::TableView* table) override;
    void tableCellTouched(qe::TableView* table, qe::TableViewCell* cell) override;

    static constexpr int kOfferedTag = 91;
    static constexpr int kSelectedTag = 92;
    static constexpr int kNameTag = 5;

    std::vector<std::string> players;
    int panelTag = 0;
    qe::Sprite* panel = nullptr;
    qe::TableView* tableView = nullptr;
};
