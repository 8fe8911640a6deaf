/*
 * Reduces the calls of a scene visit to one running hash and a list of items with hashes of their
 * own. A call resets the item hash with begin(), mixes in a tag and its arguments, then stores the
 * item; drawTriangles() also stores the bounding box of its vertices. damage() later compares two
 * such lists position by position.
 */
#include "engine/render/FrameSignature.h"

#include <algorithm>
#include <cstring>

#include "engine/media/Texture.h"

namespace qe {

// Hashes the bit pattern, not the numeric value, so the smallest change counts and 0 and -0
// differ.
void FrameSignature::mixFloat(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    mix(bits);
}

void FrameSignature::state(uint64_t v) {
    begin();
    mix(v);
    items_.push_back({item_, false, {}});
}

void FrameSignature::drawTriangles(Texture2D* texture, const std::vector<Vertex>& vertices) {
    begin();
    mix(0xD7u);
    mix(texture ? texture->serial() : 0);
    // The counts here and in pushClipPolygons() keep lists of different lengths from hashing as
    // the same run of values.
    mix(vertices.size());
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        mixFloat(v.position.x);
        mixFloat(v.position.y);
        mixFloat(v.uv.x);
        mixFloat(v.uv.y);
        mix((uint64_t(v.color.r) << 24) | (uint64_t(v.color.g) << 16) | (uint64_t(v.color.b) << 8) |
            v.color.a);
        // The first vertex seeds the box; starting from zero would stretch it to the world origin.
        if (i == 0) {
            x0 = x1 = v.position.x;
            y0 = y1 = v.position.y;
        } else {
            x0 = std::min(x0, v.position.x);
            x1 = std::max(x1, v.position.x);
            y0 = std::min(y0, v.position.y);
            y1 = std::max(y1, v.position.y);
        }
    }
    items_.push_back({item_, true, Rect(x0, y0, x1 - x0, y1 - y0)});
}

void FrameSignature::pushClipPolygon(const std::vector<Vec2>& polygon, bool inverted) {
    pushClipPolygons({polygon}, inverted);
}

void FrameSignature::pushClipPolygons(const std::vector<std::vector<Vec2>>& polygons,
                                      bool inverted) {
    begin();
    mix(inverted ? 0xC3u : 0xC2u);
    mix(polygons.size());
    for (const auto& p : polygons) {
        mix(p.size());
        for (const Vec2& v : p) {
            mixFloat(v.x);
            mixFloat(v.y);
        }
    }
    items_.push_back({item_, false, {}});
}

void FrameSignature::pushScissor(const Rect& r) {
    begin();
    mix(0x5Bu);
    mixFloat(r.origin.x);
    mixFloat(r.origin.y);
    mixFloat(r.size.width);
    mixFloat(r.size.height);
    items_.push_back({item_, false, {}});
}

std::optional<Rect> FrameSignature::damage(const std::vector<Item>& before,
                                           const std::vector<Item>& after) {
    // Items are paired by index, so an added or removed call leaves nothing reliable to compare.
    if (before.size() != after.size()) return std::nullopt;
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](const Rect& r) {
        if (!any) {
            x0 = r.getMinX();
            y0 = r.getMinY();
            x1 = r.getMaxX();
            y1 = r.getMaxY();
            any = true;
            return;
        }
        x0 = std::min(x0, r.getMinX());
        y0 = std::min(y0, r.getMinY());
        x1 = std::max(x1, r.getMaxX());
        y1 = std::max(y1, r.getMaxY());
    };
    for (size_t i = 0; i < after.size(); ++i) {
        if (before[i].hash == after[i].hash) continue;
        if (!before[i].bounded || !after[i].bounded) return std::nullopt;
        // Both boxes count: the old place must be repainted as well as the new one. A quad moving
        // from x 0..10 to 30..40 damages 0..40.
        add(before[i].bounds);
        add(after[i].bounds);
    }
    return any ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
}

}  // namespace qe
