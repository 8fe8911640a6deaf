/*
 * Holds the named colours and the rectangle and transform arithmetic too long for the header.
 * applyToRect runs the corners through Affine::apply, so it yields a bounding box, not the turned
 * shape.
 */
#include "engine/base/Types.h"

#include <algorithm>

namespace qe {

const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::BLACK{0, 0, 0};
const Color3B Color3B::GRAY{166, 166, 166};
const Color3B Color3B::RED{255, 0, 0};
const Color3B Color3B::GREEN{0, 255, 0};
const Color3B Color3B::BLUE{0, 0, 255};
const Color3B Color3B::YELLOW{255, 255, 0};
const Color3B Color3B::ORANGE{255, 127, 0};

Rect Rect::unionWith(const Rect& o) const {
    float x0 = std::min(getMinX(), o.getMinX()), y0 = std::min(getMinY(), o.getMinY());
    float x1 = std::max(getMaxX(), o.getMaxX()), y1 = std::max(getMaxY(), o.getMaxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Affine Affine::operator*(const Affine& o) const {
    // The last two terms send o's translation through this transform before adding its own, so
    // operand order matters.
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Affine Affine::inverted() const {
    float det = a * d - b * c;
    // A transform that flattens the plane has no inverse, so the identity is returned.
    if (det == 0) return {};
    float inv = 1.f / det;
    // Scale 2 with tx 10 has det 4; its inverse has scale 0.5 and tx -5.
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

Rect applyToRect(const Affine& t, const Rect& r) {
    Vec2 p[4] = {t.apply({r.getMinX(), r.getMinY()}), t.apply({r.getMaxX(), r.getMinY()}),
                 t.apply({r.getMinX(), r.getMaxY()}), t.apply({r.getMaxX(), r.getMaxY()})};
    // A counterclockwise quarter turn of a 2 by 1 rect at the origin gives {-1, 0, 1, 2}.
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace qe
