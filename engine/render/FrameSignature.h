#pragma once
// A drawing context that draws nothing and hashes everything it is asked to draw: textures (by
// serial), vertices, colours, clips, scissors and blending. Two frames with equal signatures
// put the same pixels on the screen, so a window can skip drawing and presenting the second.
#include <cstdint>

#include "engine/render/DrawContext.h"

namespace qe {

class FrameSignature : public DrawContext {
  public:
    void drawTriangles(Texture2D* texture, const std::vector<Vertex>& vertices) override;
    void pushClipPolygon(const std::vector<Vec2>& polygon, bool inverted) override;
    void pushClipPolygons(const std::vector<std::vector<Vec2>>& polygons, bool inverted) override;
    void popClip() override { mix(0xC1u); }
    void pushScissor(const Rect& worldRect) override;
    void popScissor() override { mix(0x5Cu); }
    void setBlendMode(BlendMode mode) override { mix(0xB1u + static_cast<uint64_t>(mode)); }

    void mix(uint64_t v) {
        // 64-bit multiply-xorshift mixing: cheap, and every bit of `v` reaches the state.
        h_ = (h_ ^ v) * 0x9E3779B97F4A7C15ull;
        h_ ^= h_ >> 29;
    }
    void mixFloat(float f);
    uint64_t value() const { return h_; }

  private:
    uint64_t h_ = 0xCBF29CE484222325ull;
};

}  // namespace qe
