/*
 * Maps a value between min_ and max_ to a thumb position and back. Changes from code go through
 * setValue, which clamps and lays out the pictures; touches go through valueAt and takeValue,
 * which adds the event. The create overload taking sprites checks the bar and thumb first, because
 * init uses both without testing them.
 */
#include "engine/widgets/ControlSlider.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Touch.h"
#include "engine/widgets/ProgressTimer.h"

namespace qe {

ControlSlider* ControlSlider::create(const std::string& barFile, const std::string& progressFile,
                                     const std::string& thumbFile) {
    return create(Sprite::create(barFile), Sprite::create(progressFile), Sprite::create(thumbFile));
}

ControlSlider* ControlSlider::create(Sprite* bar, Sprite* progress, Sprite* thumb) {
    if (!bar || !thumb) return nullptr;
    auto* s = new ControlSlider();
    s->init(bar, progress, thumb);
    s->autorelease();
    return s;
}

bool ControlSlider::init(Sprite* bar, Sprite* progress, Sprite* thumb) {
    initControl();
    setAnchorPoint({0.5f, 0.5f});
    Node::setContentSize(bar->getContentSize());
    bar_ = bar;
    bar_->setAnchorPoint({0, 0});
    bar_->setPosition(0, 0);
    addChild(bar_, 0);
    if (progress) {
        progress_ = ProgressTimer::create(progress);
        progress_->setType(ProgressTimer::Type::BAR);
        progress_->setMidpoint({0, 0.5f});
        progress_->setBarChangeRate({1, 0});
        progress_->setAnchorPoint({0, 0.5f});
        progress_->setPosition(0, contentSize_.height / 2);
        addChild(progress_, 1);
    }
    thumb_ = thumb;
    thumb_->setAnchorPoint({0.5f, 0.5f});
    addChild(thumb_, 2);
    layout();
    return true;
}

void ControlSlider::layout() {
    // An empty range puts the thumb at the left end instead of dividing by zero. With a range of
    // 10 to 30 and a value of 15, f is 0.25, so the thumb stands at a quarter of the width and the
    // progress at 25 percent.
    float f = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
    thumb_->setPosition(f * contentSize_.width, contentSize_.height / 2);
    if (progress_) progress_->setPercentage(f * 100);
}

void ControlSlider::setValue(float v) {
    value_ = std::clamp(v, min_, std::max(min_, max_));
    layout();
}

void ControlSlider::setMinimumValue(float v) {
    min_ = v;
    // Raising the minimum past the maximum drags the maximum along, which keeps min_ <= max_: a
    // minimum of 5 on the range 0 to 1 gives 5 to 5 and the value 5. setMaximumValue mirrors this.
    max_ = std::max(max_, min_);
    setValue(value_);
}

void ControlSlider::setMaximumValue(float v) {
    max_ = v;
    min_ = std::min(min_, max_);
    setValue(value_);
}

int ControlSlider::getPercent() const {
    return max_ > min_ ? static_cast<int>(std::lround((value_ - min_) / (max_ - min_) * 100)) : 0;
}

void ControlSlider::setPercent(int p) {
    setValue(min_ + (max_ - min_) * std::clamp(p, 0, 100) / 100.f);
}

float ControlSlider::valueAt(Touch* t) const {
    float x = convertToNodeSpace(t->getLocation()).x;
    // Clamping lets a drag that leaves the bar hold the value of the nearer end.
    float f = contentSize_.width > 0 ? std::clamp(x / contentSize_.width, 0.f, 1.f) : 0;
    return min_ + (max_ - min_) * f;
}

void ControlSlider::takeValue(float v) {
    float before = value_;
    setValue(v);
    // Compared after setValue has clamped and stored the value, so dragging on past an end sends
    // no further events.
    if (value_ != before) sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

bool ControlSlider::touchBegan(Touch* t) {
    // The bar, widened by half the thumb on each end and as tall as the thumb.
    Size ts = thumb_->getContentSize();
    Vec2 p = convertToNodeSpace(t->getLocation());
    float h = std::max(contentSize_.height, ts.height);
    // A 100 by 10 bar with a 20 by 30 thumb accepts x from -10 to 110 and y from -10 to 20, so the
    // thumb can be grabbed by its overhanging parts too.
    Rect hit(-ts.width / 2, (contentSize_.height - h) / 2, contentSize_.width + ts.width, h);
    if (!hit.containsPoint(p)) return false;
    highlighted_ = true;
    takeValue(valueAt(t));
    return true;
}

void ControlSlider::touchMoved(Touch* t) {
    takeValue(valueAt(t));
}

// Takes no final value, since the last began or moved call has set it. The base touchCancelled
// also ends up here, so a cancelled drag keeps the value it reached.
void ControlSlider::touchEnded(Touch* t) {
    highlighted_ = false;
}

}  // namespace qe
