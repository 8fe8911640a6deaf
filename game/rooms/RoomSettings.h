#pragma once
// The room settings: a layer the rooms screen opens over itself for one room of its creator.
// It renames the room (the box holds up to 15 characters and is sent as it stands), deletes it
// after a confirmation ("roomsetting"), or, while the room has no match, opens the player picker
// to invite more players. Renaming and deleting change the local list at once; the backend's
// answer is not awaited. The room is kept by its id: a rooms list that comes meanwhile may
// put it elsewhere.
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/EditBox.h"

class RoomSettings : public qe::Layer, public qe::EditBoxDelegate {
  public:
    static RoomSettings* create(const std::string& title, int roomIndex);
    // The room settings on show (nullptr once closed).
    static RoomSettings* getInstance();
    RoomSettings() = default;
    ~RoomSettings() override;
    using qe::Layer::init;
    bool init(const std::string& title, int roomIndex);

    void popUpRoomSettings();
    void saveBtn(qe::Ref* sender);
    void deleteBtn(qe::Ref* sender);
    void addMoreInviteBtn(qe::Ref* sender);
    // The blocker: closes the layer and clears `isEditingRoomSettings`.
    void doNothing(qe::Ref* sender);
    void doNothing1(qe::Ref*) {}
    // The confirmed deletion.
    void yesBtnClicked(qe::Ref* sender);
    void removeLoadingLayer(qe::Ref* object);
    void allPrivateRooms(float dt);

    void editBoxReturn(qe::EditBox* box) override;

    static constexpr int kEditBoxTag = 1;
    static constexpr int kTitleMaxLength = 15;
    static constexpr int kLoadingTag = 100;
    static constexpr int kLoadingZ = 1002;
    static constexpr int kConfirmZ = 1001;
    static constexpr int kPickerZ = 1003;

    std::string roomTitle;
    int roomIndex = 0;
    qe::Menu* blocker = nullptr;
    qe::Sprite* panel = nullptr;
    qe::EditBox* titleBox = nullptr;

  private:
    void close();
    // The room's id (header field [1]), or an empty text.
    std::string roomId() const { return roomId_; }
    // Points `roomIndex` at the room in the list as it stands now (-1: gone).
    void findRoom();

    std::string roomId_;
};
