#include "engine/render/FrameSignature.h"

#include <cstring>

#include "engine/media/Texture.h"

namespace qe {

void FrameSignature::mixFloat(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    mix(bits);
}

void FrameSignature::drawTriangles(Texture2D* texture, const std::vector<Vertex>& vertices) {
    mix(0xD7u);
    mix(texture ? texture->serial() : 0);
    mix(vertices.size());
    for (const Vertex& v : vertices) {
        mixFloat(v.position.x);
        mixFloat(v.position.y);
        mixFloat(v.uv.x);
        mixFloat(v.uv.y);
        mix((uint64_t(v.color.r) << 24) | (uint64_t(v.color.g) << 16) | (uint64_t(v.color.b) << 8) |
            v.color.a);
    }
}

void FrameSignature::pushClipPolygon(const std::vector<Vec2>& polygon, bool inverted) {
    pushClipPolygons({polygon}, inverted);
}

void FrameSignature::pushClipPolygons(const std::vector<std::vector<Vec2>>& polygons,
                                      bool inverted) {
    mix(inverted ? 0xC3u : 0xC2u);
    mix(polygons.size());
    for (const auto& p : polygons) {
        mix(p.size());
        for (const Vec2& v : p) {
            mixFloat(v.x);
            mixFloat(v.y);
        }
    }
}

void FrameSignature::pushScissor(const Rect& r) {
    mix(0x5Bu);
    mixFloat(r.origin.x);
    mixFloat(r.origin.y);
    mixFloat(r.size.width);
    mixFloat(r.size.height);
}

}  // namespace qe
