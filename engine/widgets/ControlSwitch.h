#pragma once
// A two-state switch: the on and off pictures slide side by side under the mask's shape with
// the thumb between them. A tap flips it; a drag moves the thumb and the switch takes the side
// the thumb is released on. Changes made by the player send VALUE_CHANGED; setOn does not.
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Control.h"

namespace qe {

class ClippingNode;

class ControlSwitch : public Control {
  public:
    // nullptr unless the mask, on, off and thumb sprites are given; the labels may be null.
    static ControlSwitch* create(Sprite* mask, Sprite* onSprite, Sprite* offSprite, Sprite* thumb,
                                 Label* onLabel = nullptr, Label* offLabel = nullptr);
    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    // The last touch dragged the thumb (rather than tapping).
    bool hasMoved() const { return moved_; }
    // 0 with the thumb on the off side, 1 on the on side.
    float thumbPosition() const;

  protected:
    bool touchBegan(Touch* t) override;
    void touchMoved(Touch* t) override;
    void touchEnded(Touch* t) override;
    void touchCancelled(Touch* t) override;

  private:
    bool init(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb, Label* onLabel,
              Label* offLabel);
    void layout();
    void slideTo(float x, bool animated);
    float offX() const;
    float onX() const;

    ClippingNode* clip_ = nullptr;
    Sprite *onSprite_ = nullptr, *offSprite_ = nullptr, *thumb_ = nullptr;
    Label *onLabel_ = nullptr, *offLabel_ = nullptr;
    bool on_ = false, moved_ = false;
    float thumbX_ = 0, touchStartX_ = 0, thumbStartX_ = 0;
    float animFrom_ = 0, animTo_ = 0, animTime_ = 0;
};

}  // namespace qe
