/*
 * Lets a touch pick, highlight and fire menu items. A claimed touch selects the topmost item under
 * it, moves shift the selection, and the end activates the item if the touch is still inside it.
 * The touch handlers share selectedItem_ and tracking_, which removeChild and onExit also reset.
 * Items show their state by switching images, or by scaling and greying a label.
 */
#include "engine/scene/Menu.h"

#include <algorithm>

#include "engine/director/Director.h"
#include "engine/input/EventListener.h"

namespace qe {

void MenuItem::activate() {
    if (enabled_ && callback_) {
        retain();  // the callback may remove the item
        // Runs a copy, so the callback may call setCallback on this item without destroying the
        // function being executed.
        MenuCallback cb = callback_;
        cb(this);
        release();
    }
}

// In the parent's coordinates, without scale or rotation: a 40 by 20 item centred on (100, 50)
// gives origin (80, 40). Touch tests do not use it.
Rect MenuItem::rect() const {
    return Rect(position_.x - contentSize_.width * anchorPoint_.x,
                position_.y - contentSize_.height * anchorPoint_.y, contentSize_.width,
                contentSize_.height);
}

// ---- MenuItemSprite -------------------------------------------------------------------
MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       MenuCallback cb) {
    auto* m = new MenuItemSprite();
    if (!m->initWithImages(normal, selected, disabled, std::move(cb))) {
        // Not yet autoreleased, so a failed item is deleted directly.
        delete m;
        return nullptr;
    }
    m->autorelease();
    return m;
}

bool MenuItemSprite::initWithImages(Node* normal, Node* selected, Node* disabled, MenuCallback cb) {
    if (!normal) return false;
    setAnchorPoint({0.5f, 0.5f});
    setCascadeColorEnabled(true);
    callback_ = std::move(cb);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (normal_) setContentSize(normal_->getContentSize());
    return true;
}

// The slot is a reference to the caller's member. The old image is removed with cleanup and may be
// freed, hence the early return when the same image is set again.
static void placeImage(Node* item, Node*& slot, Node* img) {
    if (img == slot) return;
    if (slot) item->removeChild(slot, true);
    slot = img;
    if (img) {
        item->addChild(img);
        // Puts the image's lower left corner on the item's origin, so picture and touch area line
        // up.
        img->setAnchorPoint({0, 0});
        img->setPosition(0, 0);
    }
}
void MenuItemSprite::setNormalImage(Node* n) {
    placeImage(this, normal_, n);
    // The normal image alone decides the size, and with it the touch area; the other images do not
    // change it.
    if (n) setContentSize(n->getContentSize());
    updateImagesVisibility();
}
void MenuItemSprite::setSelectedImage(Node* n) {
    placeImage(this, selectedImg_, n);
    updateImagesVisibility();
}
void MenuItemSprite::setDisabledImage(Node* n) {
    placeImage(this, disabled_, n);
    updateImagesVisibility();
}
const std::string& MenuItemSprite::getPictureName() const {
    return normal_ ? normal_->getPictureName() : Node::getPictureName();
}
// Shows one state at a time and falls back to the normal image when the selected or disabled one
// is absent.
void MenuItemSprite::updateImagesVisibility() {
    if (enabled_) {
        if (normal_) normal_->setVisible(!selected_ || !selectedImg_);
        if (selectedImg_) selectedImg_->setVisible(selected_);
        if (disabled_) disabled_->setVisible(false);
    } else if (disabled_) {
        if (normal_) normal_->setVisible(false);
        if (selectedImg_) selectedImg_->setVisible(false);
        disabled_->setVisible(true);
    } else {
        if (normal_) normal_->setVisible(true);
        if (selectedImg_) selectedImg_->setVisible(false);
    }
}
void MenuItemSprite::selected() {
    // The base call comes first because the visibility update reads selected_.
    MenuItem::selected();
    updateImagesVisibility();
}
void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}
void MenuItemSprite::setEnabled(bool e) {
    MenuItem::setEnabled(e);
    updateImagesVisibility();
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     MenuCallback cb) {
    return create(normal, selected, "", std::move(cb));
}
MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, MenuCallback cb) {
    Sprite* n = Sprite::create(normal);
    if (!n) return nullptr;
    // An empty name leaves the slot null, which the visibility rules accept.
    Sprite* s = selected.empty() ? nullptr : Sprite::create(selected);
    Sprite* d = disabled.empty() ? nullptr : Sprite::create(disabled);
    auto* m = new MenuItemImage();
    // The result needs no check: init fails only for a null normal image, ruled out above.
    m->initWithImages(n, s, d, std::move(cb));
    m->autorelease();
    return m;
}

// ---- MenuItemLabel --------------------------------------------------------------------
MenuItemLabel* MenuItemLabel::create(Node* label, MenuCallback cb) {
    if (!label) return nullptr;
    auto* m = new MenuItemLabel();
    m->setAnchorPoint({0.5f, 0.5f});
    m->setCascadeColorEnabled(true);
    m->callback_ = std::move(cb);
    m->label_ = label;
    m->addChild(label);
    label->setAnchorPoint({0, 0});
    label->setPosition(0, 0);
    m->setContentSize(label->getContentSize());
    m->colorBackup_ = label->getColor();
    m->autorelease();
    return m;
}
void MenuItemLabel::selected() {
    if (!enabled_) return;
    MenuItem::selected();
    // Read at each selection so that a scale set by the caller survives: 0.5 grows to 0.6 and
    // returns to 0.5.
    originalScale_ = getScale();
    setScale(originalScale_ * 1.2f);
}
void MenuItemLabel::unselected() {
    if (!enabled_) return;
    MenuItem::unselected();
    setScale(originalScale_);
}
void MenuItemLabel::setEnabled(bool e) {
    // Acts only on a change; otherwise disabling twice would save the grey as the colour to
    // restore.
    if (enabled_ != e && label_) {
        if (!e) {
            colorBackup_ = label_->getColor();
            label_->setColor({126, 126, 126});
        } else {
            label_->setColor(colorBackup_);
        }
    }
    MenuItem::setEnabled(e);
}

// ---- Menu -----------------------------------------------------------------------------
Menu* Menu::create() {
    return createWithArray({});
}
Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* m = new Menu();
    m->initWithArray(items);
    m->autorelease();
    return m;
}

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    Layer::init();
    setCascadeColorEnabled(true);
    Size win = Director::getInstance().getWinSize();
    // The menu's origin is the window centre, which the align methods lay items around.
    setPosition(win.width / 2, win.height / 2);
    int z = 0;
    // Rising z makes later items draw on top and win touches where items overlap. Null entries are
    // skipped and use up no z.
    for (MenuItem* it : items)
        if (it) addChild(it, z++);
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    // The handlers capture a raw this. The listener is registered with the menu as its target, and
    // the node destructor removes listeners by target.
    l->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    l->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    l->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    l->onTouchCancelled = [this](Touch* t, Event*) { touchCancelled(t); };
    Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(l, this);
    return true;
}

void Menu::addChild(Node* child, int z, int tag) {
    Node::addChild(child, z, tag);
}

void Menu::removeChild(Node* child, bool cleanup) {
    // The pointer is not retained, so it must be dropped before the base class releases the child.
    if (child == selectedItem_) {
        selectedItem_ = nullptr;
        tracking_ = false;
    }
    Node::removeChild(child, cleanup);
}

void Menu::onExit() {
    // Unselects first, so the item is not still highlighted when the menu is shown again.
    if (tracking_ && selectedItem_) selectedItem_->unselected();
    tracking_ = false;
    selectedItem_ = nullptr;
    Layer::onExit();
}

MenuItem* Menu::itemForTouch(Touch* t) {
    Vec2 p = t->getLocation();
    // Sorted into drawing order, then walked backwards, so the item drawn last is tested first.
    sortAllChildren();
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // Working in the item's own space accounts for its scale and rotation and those of its
        // ancestors.
        Vec2 local = item->convertToNodeSpace(p);
        Rect r(0, 0, item->getContentSize().width, item->getContentSize().height);
        if (r.containsPoint(local)) return item;
    }
    return nullptr;
}

bool Menu::touchBegan(Touch* t) {
    // While one touch is tracked, further touches are refused.
    if (tracking_ || !visible_ || !enabled_) return false;
    // A hidden ancestor hides the menu without changing visible_, so the chain has to be walked.
    for (Node* p = parent_; p; p = p->getParent())
        if (!p->isVisible()) return false;
    selectedItem_ = itemForTouch(t);
    if (!selectedItem_) return false;
    tracking_ = true;
    selectedItem_->selected();
    return true;
}
void Menu::touchMoved(Touch* t) {
    MenuItem* cur = itemForTouch(t);
    // The selection may become null when the touch slides off, and a later move onto another item
    // selects that one.
    if (cur != selectedItem_) {
        if (selectedItem_) selectedItem_->unselected();
        selectedItem_ = cur;
        if (selectedItem_) selectedItem_->selected();
    }
}
void Menu::touchEnded(Touch* t) {
    tracking_ = false;
    MenuItem* item = selectedItem_;
    // Menu state is cleared before the callback runs, since the callback may remove the item or
    // the menu; afterwards only the retained item is used.
    selectedItem_ = nullptr;
    if (item) {
        item->retain();
        item->unselected();
        // Tests the final position again, which also drops an item hidden or disabled meanwhile.
        if (itemForTouch(t) == item) item->activate();
        item->release();
    }
}
void Menu::touchCancelled(Touch*) {
    tracking_ = false;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = nullptr;
}

void Menu::alignItemsVertically(float padding) {
    // Starts one padding short because the loop adds one per child. Heights 20 and 30 with padding
    // 5 total 55, so the centres land at 17.5 and -12.5. Positions are centres, which assumes an
    // anchor of 0.5.
    float h = -padding;
    for (Node* c : children_) h += c->getContentSize().height * c->getScaleY() + padding;
    float y = h / 2;
    for (Node* c : children_) {
        float ch = c->getContentSize().height * c->getScaleY();
        c->setPosition(0, y - ch / 2);
        y -= ch + padding;
    }
}
void Menu::alignItemsHorizontally(float padding) {
    // Same scheme from left to right: widths 40 and 60 with padding 10 total 110, giving centres
    // at -35 and 25.
    float w = -padding;
    for (Node* c : children_) w += c->getContentSize().width * c->getScaleX() + padding;
    float x = -w / 2;
    for (Node* c : children_) {
        float cw = c->getContentSize().width * c->getScaleX();
        c->setPosition(x + cw / 2, 0);
        x += cw + padding;
    }
}

}  // namespace qe
