#pragma once
// A drawing context that draws nothing and hashes everything it is asked to draw: textures (by
// serial), vertices, colours, clips, scissors and blending. Two frames with equal signatures
// put the same pixels on the screen, so a window can skip drawing and presenting the second.
// Each call is also kept as an item (its hash and the world rectangle it touches), so that two
// frames that differ in a few calls can be told apart by where they differ: damage().
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/render/DrawContext.h"

namespace qe {

class FrameSignature : public DrawContext {
  public:
    void drawTriangles(Texture2D* texture, const std::vector<Vertex>& vertices) override;
    void pushClipPolygon(const std::vector<Vec2>& polygon, bool inverted) override;
    void pushClipPolygons(const std::vector<std::vector<Vec2>>& polygons, bool inverted) override;
    void popClip() override { state(0xC1u); }
    void pushScissor(const Rect& worldRect) override;
    void popScissor() override { state(0x5Cu); }
    void setBlendMode(BlendMode mode) override { state(0xB1u + static_cast<uint64_t>(mode)); }

    // Mixes a value into the signature (and into the current item).
    void mix(uint64_t v) {
        // 64-bit multiply-xorshift mixing: cheap, and every bit of `v` reaches the state.
        h_ = (h_ ^ v) * 0x9E3779B97F4A7C15ull;
        h_ ^= h_ >> 29;
        item_ = (item_ ^ v) * 0x9E3779B97F4A7C15ull;
        item_ ^= item_ >> 29;
    }
    void mixFloat(float f);
    uint64_t value() const { return h_; }

    struct Item {
        uint64_t hash;
        bool bounded;  // false: changes what every later call draws (clips, scissors, blending)
        Rect bounds;   // world space
    };
    const std::vector<Item>& items() const { return items_; }
    // The world rectangle covering every call that differs between `before` and `after`;
    // empty when they are the same; nullopt when they differ in their calls or in a call
    // that is not bounded (redraw everything).
    static std::optional<Rect> damage(const std::vector<Item>& before,
                                      const std::vector<Item>& after);

  private:
    void begin() { item_ = 0x84222325CBF29CE4ull; }
    void state(uint64_t v);
    uint64_t h_ = 0xCBF29CE484222325ull;
    uint64_t item_ = 0;
    std::vector<Item> items_;
};

}  // namespace qe
