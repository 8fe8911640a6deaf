#pragma once
// A sprite shown in part: a bar that grows from its midpoint along the axes its bar change rate
// selects, as its percentage goes from 0 to 100 (ProgressTo and ProgressFromTo drive it).
#include "engine/actions/Action.h"
#include "engine/scene/Sprite.h"

namespace qe {

class ProgressTimer : public Node, public PercentageHolder {
  public:
    enum class Type { BAR };

    // nullptr without a sprite.
    static ProgressTimer* create(Sprite* sprite);
    ~ProgressTimer() override;

    Type getType() const { return type_; }
    void setType(Type t) { type_ = t; }
    float getPercentage() const override { return percentage_; }
    // Clamped to 0..100.
    void setPercentage(float p) override;
    Sprite* getSprite() const { return sprite_; }
    void setSprite(Sprite* sprite);
    // Where the bar starts, in 0..1 of the sprite: (0, y) grows to the right, (1, y) to the
    // left, (0.5, y) outwards both ways.
    const Vec2& getMidpoint() const { return midpoint_; }
    void setMidpoint(const Vec2& m);
    // 1 on an axis the bar grows along, 0 on an axis it always covers: (1, 0) is horizontal.
    const Vec2& getBarChangeRate() const { return rate_; }
    void setBarChangeRate(const Vec2& r);
    bool isReverseDirection() const { return reverse_; }
    void setReverseDirection(bool r) { reverse_ = r; }

    // The part of the sprite shown, in 0..1 of its size (origin bottom-left).
    Rect visibleFraction() const;

    void draw(DrawContext& ctx, const Affine& world, uint8_t opacity, Color3B color) override;
    const std::string& getPictureName() const override;

  private:
    Sprite* sprite_ = nullptr;
    Type type_ = Type::BAR;
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 rate_{1, 1};
    bool reverse_ = false;
};

}  // namespace qe
