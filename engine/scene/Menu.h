/*
 * Splits the work between a menu, which tracks the touch, and its items, which hold the callback
 * and show their own state. The menu talks to items through selected, unselected and activate, and
 * the item classes override the first two to change their look. Image, label and selection
 * pointers are raw; the child lists hold the references.
 */
#pragma once
// Menus and their items: sprite items (normal, selected, disabled images), picture items made
// from files, and text items. A menu claims touches on its enabled, visible items and fires
// the item's callback when the touch ends inside the item.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace qe {

class EventListenerTouchOneByOne;
class Touch;

using MenuCallback = std::function<void(Ref* sender)>;

class MenuItem : public Node {
  public:
    virtual void activate();
    // Overrides must call this version, or isSelected and the image choice go stale.
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    virtual void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    // An empty callback makes activate do nothing.
    void setCallback(MenuCallback cb) { callback_ = std::move(cb); }
    Rect rect() const;

  protected:
    MenuCallback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// An item whose look is up to three child nodes, of which one is shown at a time.
class MenuItemSprite : public MenuItem {
  public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, MenuCallback cb);
    static MenuItemSprite* create(Node* normal, Node* selected, MenuCallback cb) {
        return create(normal, selected, nullptr, std::move(cb));
    }
    bool initWithImages(Node* normal, Node* selected, Node* disabled, MenuCallback cb);
    void selected() override;
    void unselected() override;
    void setEnabled(bool e) override;
    void setNormalImage(Node* n);
    void setSelectedImage(Node* n);
    void setDisabledImage(Node* n);
    Node* getNormalImage() const { return normal_; }
    Node* getSelectedImage() const { return selectedImg_; }
    Node* getDisabledImage() const { return disabled_; }
    const std::string& getPictureName() const override;

  protected:
    // Has to run after a change to enabled_, selected_ or an image slot.
    void updateImagesVisibility();
    Node* normal_ = nullptr;
    Node* selectedImg_ = nullptr;
    Node* disabled_ = nullptr;
};

class MenuItemImage : public MenuItemSprite {
  public:
    // nullptr when the normal picture is missing.
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 MenuCallback cb);
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled, MenuCallback cb);
};

// Wraps a node as a text item: selected is shown by 1.2 times the scale, disabled by a grey label.
class MenuItemLabel : public MenuItem {
  public:
    static MenuItemLabel* create(Node* label, MenuCallback cb);
    void selected() override;
    void unselected() override;
    void setEnabled(bool e) override;
    Node* getLabel() const { return label_; }
    std::string getDisplayText() const override {
        return label_ ? label_->getDisplayText() : std::string();
    }

  private:
    Node* label_ = nullptr;
    // Scale saved by selected for unselected to restore.
    float originalScale_ = 1;
    // The label's colour from before it was greyed.
    Color3B colorBackup_;
};

class Menu : public Layer {
  public:
    static Menu* create();
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    template <class... I>
    static Menu* create(I*... items) {
        // Items of different classes convert to MenuItem pointers here, and null arguments are
        // skipped later.
        return createWithArray(std::vector<MenuItem*>{items...});
    }
    bool initWithArray(const std::vector<MenuItem*>& items);
    void addChild(Node* child, int z, int tag) override;
    using Node::addChild;
    // Read only when a touch begins: a touch already tracked runs to its end, and the items keep
    // their look.
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    void alignItemsVertically(float padding = 5);
    void alignItemsHorizontally(float padding = 5);
    void onExit() override;
    void removeChild(Node* child, bool cleanup = true) override;

  private:
    MenuItem* itemForTouch(Touch* t);
    bool touchBegan(Touch* t);
    void touchMoved(Touch* t);
    void touchEnded(Touch* t);
    void touchCancelled(Touch* t);
    bool enabled_ = true;
    // True from the claimed touch to its end, even while the touch is off the items and
    // selectedItem_ is null.
    bool tracking_ = false;
    MenuItem* selectedItem_ = nullptr;
};

}  // namespace qe
