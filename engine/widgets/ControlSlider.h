#pragma once
// A horizontal slider: a bar, an optional progress picture filling it up to the thumb, and the
// thumb. Touching the bar moves the thumb there and dragging moves it along; every change made
// by the player sends VALUE_CHANGED. setValue does not.
#include <string>

#include "engine/scene/Sprite.h"
#include "engine/widgets/Control.h"

namespace qe {

class ProgressTimer;

class ControlSlider : public Control {
  public:
    // A progress file that is missing (or " ") gives a slider without a progress picture;
    // nullptr when the bar or the thumb is missing.
    static ControlSlider* create(const std::string& barFile, const std::string& progressFile,
                                 const std::string& thumbFile);
    static ControlSlider* create(Sprite* bar, Sprite* progress, Sprite* thumb);

    float getValue() const { return value_; }
    void setValue(float v);
    float getMinimumValue() const { return min_; }
    void setMinimumValue(float v);
    float getMaximumValue() const { return max_; }
    void setMaximumValue(float v);
    // The value as a whole percentage of the range.
    int getPercent() const;
    void setPercent(int percent);
    Sprite* getThumb() const { return thumb_; }

  protected:
    bool touchBegan(Touch* t) override;
    void touchMoved(Touch* t) override;
    void touchEnded(Touch* t) override;

  private:
    bool init(Sprite* bar, Sprite* progress, Sprite* thumb);
    float valueAt(Touch* t) const;
    void takeValue(float v);
    void layout();

    Sprite* bar_ = nullptr;
    ProgressTimer* progress_ = nullptr;
    Sprite* thumb_ = nullptr;
    float min_ = 0, max_ = 1, value_ = 0;
};

}  // namespace qe
