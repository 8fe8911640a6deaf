#pragma once
// Where the player types the referrer code of the friend who invited them; the backend checks
// it and credits the reward (the title names the reward in force). The settings screen adds
// it at z 10. A sent code waits for the backend's answer: accepted, the screen closes itself;
// refused, the form comes back (the reason is in a message box). The settings back button
// closes it with the settings at any time.
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/EditBox.h"

class Referrer : public qe::Layer, public qe::EditBoxDelegate {
  public:
    static Referrer* create();
    static qe::Scene* scene();
    // The referrer screen built last (nullptr once it is gone).
    static Referrer* getInstance();
    bool init() override;
    ~Referrer() override;

    void sendButtonClicked(qe::Ref* sender);
    void OKBtnClicked(qe::Ref* sender);
    void doNothing(qe::Ref*) {}

    void editBoxEditingDidBegin(qe::EditBox* box) override;
    void editBoxEditingDidEnd(qe::EditBox*) override {}
    void editBoxTextChanged(qe::EditBox*, const std::string&) override {}
    void editBoxReturn(qe::EditBox* box) override;

    static constexpr int kEditBoxTag = 999;
    static constexpr int kMaxCodeLength = 15;

    qe::Sprite* panel = nullptr;
    qe::Label* titleLabel = nullptr;
    qe::Sprite* boxPicture = nullptr;
    qe::EditBox* editBox = nullptr;
    qe::MenuItemSprite* sendButton = nullptr;
    qe::Menu* sendMenu = nullptr;
    qe::Menu* okMenu = nullptr;
    // The code as the keyboard's done key delivered it.
    std::string code;

  private:
    // The title, the box and the send button as the screen opens.
    void showForm();
    // The panel moves up while the keyboard is open, and back down when it closes.
    bool panelRaised_ = false;
    // A code was sent; the backend's answer is awaited.
    bool waiting_ = false;
};
