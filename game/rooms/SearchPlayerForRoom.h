#pragma once
// The player picker's search box: "UI/titleBox1.png" with a one-line box over it (at most 15
// characters). Confirming a keyword asks the backend for the matching players and shows the
// picker's loading overlay; when the answer arrives the overlay goes and the offered panel
// shows the new list, without the players already selected.
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/EditBox.h"

class SearchPlayerForRoom : public qe::Node, public qe::EditBoxDelegate {
  public:
    static SearchPlayerForRoom* create(int tag);
    ~SearchPlayerForRoom() override;
    using qe::Node::init;
    bool init(int tag);

    void filteredList(qe::Ref* object);
    void allFilteredPlayers(float dt);

    void editBoxEditingDidBegin(qe::EditBox* box) override;
    void editBoxEditingDidEnd(qe::EditBox* box) override;
    void editBoxTextChanged(qe::EditBox* box, const std::string& text) override;
    void editBoxReturn(qe::EditBox* box) override;

    static constexpr int kEditBoxTag = 999;
    static constexpr int kMaxLength = 15;

    qe::Sprite* frame = nullptr;
    qe::EditBox* box = nullptr;
};
