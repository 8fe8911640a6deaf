/*
 * Collects shapes as outlines in node space and draws them as lists of triangles. The shape
 * methods end in addShape, which splits a fill into triangles once; draw then transforms and
 * colours these, but builds border strokes anew. Shapes pile up in call order, and are drawn in
 * it, until clear is called. ClippingNode reads the same outlines through collectStencilPolygons.
 */
#include "engine/widgets/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "engine/render/ClipGeometry.h"
#include "engine/render/DrawContext.h"

namespace qe {
namespace {

constexpr float kPi = 3.14159265358979f;

std::vector<Vec2> circlePoints(Vec2 c, float r, unsigned segments) {
    // Fewer than three points would enclose no area.
    segments = std::max(3u, segments);
    std::vector<Vec2> pts;
    pts.reserve(segments);
    for (unsigned i = 0; i < segments; ++i) {
        float a = 2 * kPi * float(i) / float(segments);
        // The first point is not repeated at the end, since closed shapes join the last point to
        // the first themselves.
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

// Enough segments that a circle of `r` points looks round at a few pixels per point.
unsigned segmentsFor(float r) {
    // A radius of 10 gives 25 segments; a radius of 2 is raised to 12 and one of 100 is held at
    // 128.
    return std::clamp(static_cast<unsigned>(r * 2.5f), 12u, 128u);
}

Color4B modulate(const Color4F& c, uint8_t opacity, Color3B tint) {
    Color4B b = toColor4B(c);
    // The products are computed as int before dividing, so they don't overflow a byte: 200 tinted
    // by 128 gives 25600 / 255 = 100. Opacity scales alpha alone, leaving the colour channels as
    // they are.
    return {static_cast<uint8_t>(b.r * tint.r / 255), static_cast<uint8_t>(b.g * tint.g / 255),
            static_cast<uint8_t>(b.b * tint.b / 255), static_cast<uint8_t>(b.a * opacity / 255)};
}

// Quads of a stroke centred on the outline, mitred at the corners (clamped on sharp ones).
void appendStroke(const std::vector<Vec2>& pts, bool closed, float width, std::vector<Vec2>& tris) {
    size_t n = pts.size();
    if (n < 2 || width <= 0) return;
    float h = width / 2;
    // The unit normal of the edge from point i to the next one, wrapping at the end; it points to
    // the left of the direction of travel.
    auto normalOf = [&](size_t i) {
        Vec2 d = (pts[(i + 1) % n] - pts[i]).normalized();
        return Vec2{-d.y, d.x};
    };
    std::vector<Vec2> left(n), right(n);
    for (size_t i = 0; i < n; ++i) {
        bool hasPrev = closed || i > 0, hasNext = closed || i + 1 < n;
        // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at point
        // 0. The ends of an open line reuse their single edge's normal, which cuts the stroke off
        // square there.
        Vec2 np = hasPrev ? normalOf((i + n - 1) % n) : normalOf(i);
        Vec2 nn = hasNext ? normalOf(i) : np;
        Vec2 m = np + nn;
        // k is 1 plus the cosine of the turn. Going straight on, k is 2 and the offset is h along
        // the normal; at a right angle k is 1 and the offset grows to about 1.41 h. The limit of
        // 0.25 holds a miter below about 2.83 h, where a sharper corner would shoot far out.
        float k = 1 + np.dot(nn);
        Vec2 off = k > 0.25f ? m * (h / k) : nn * h;  // miter, or bevel-like on hairpins
        left[i] = pts[i] + off;
        right[i] = pts[i] - off;
    }
    // An open line has one edge fewer than points; a closed one also joins the last point to the
    // first.
    size_t edges = closed ? n : n - 1;
    for (size_t i = 0; i < edges; ++i) {
        size_t j = (i + 1) % n;
        tris.insert(tris.end(), {left[i], right[i], left[j], left[j], right[i], right[j]});
    }
}

}  // namespace

DrawNode* DrawNode::create() {
    return createAutoreleased<DrawNode>();
}

void DrawNode::addShape(Shape s) {
    // Open lines, transparent fills and outlines of fewer than three points get no triangles, and
    // draw takes the empty list as nothing to fill.
    if (s.closed && s.fill.a > 0 && s.points.size() >= 3) {
        if (geom::isConvex(s.points)) {
            geom::appendStrip(s.points, s.triangles);
        } else {
            for (const auto& t : geom::triangulate(s.points))
                s.triangles.insert(s.triangles.end(), t.begin(), t.end());
        }
    }
    shapes_.push_back(std::move(s));
}

void DrawNode::drawPolygon(const Vec2* points, int count, const Color4F& fill, float borderWidth,
                           const Color4F& border) {
    // Two points are accepted: they cannot be filled, but can still carry a border.
    if (!points || count < 2) return;
    Shape s;
    s.points.assign(points, points + count);
    s.fill = fill;
    s.borderWidth = borderWidth;
    s.border = border;
    addShape(std::move(s));
}

void DrawNode::drawSolidRect(const Vec2& o, const Vec2& d, const Color4F& color) {
    Vec2 pts[4] = {o, {d.x, o.y}, d, {o.x, d.y}};
    drawPolygon(pts, 4, color, 0, {});
}

void DrawNode::drawRect(const Vec2& o, const Vec2& d, const Color4F& color, float lineWidth) {
    Vec2 pts[4] = {o, {d.x, o.y}, d, {o.x, d.y}};
    drawPolygon(pts, 4, Color4F{0, 0, 0, 0}, lineWidth, color);
}

void DrawNode::drawDot(const Vec2& c, float radius, const Color4F& color) {
    drawSolidCircle(c, radius, segmentsFor(radius), color);
}

void DrawNode::drawSolidCircle(const Vec2& c, float radius, unsigned segments,
                               const Color4F& color) {
    drawPolygon(circlePoints(c, radius, segments), color, 0, {});
}

void DrawNode::drawCircle(const Vec2& c, float radius, unsigned segments, const Color4F& color,
                          float lineWidth) {
    drawPolygon(circlePoints(c, radius, segments), Color4F{0, 0, 0, 0}, lineWidth, color);
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    Vec2 d = to - from;
    // With both ends in one place there is no direction to build the sides along.
    if (d.lengthSquared() <= 0) {
        drawDot(from, radius, color);
        return;
    }
    // A capsule: half circles around both ends joined by the sides.
    float base = std::atan2(d.y, d.x);
    unsigned half = std::max(4u, segmentsFor(radius) / 2);
    std::vector<Vec2> pts;
    // Runs from a quarter turn before the direction to a quarter turn after it, and the second
    // loop goes on around the other end. From (0,0) to (10,0) with radius 2, the outline passes
    // (10,-2), (12,0), (10,2), (0,2), (-2,0) and (0,-2), then closes along the lower side.
    for (unsigned i = 0; i <= half; ++i) {
        float a = base - kPi / 2 + kPi * float(i) / float(half);
        pts.push_back({to.x + radius * std::cos(a), to.y + radius * std::sin(a)});
    }
    for (unsigned i = 0; i <= half; ++i) {
        float a = base + kPi / 2 + kPi * float(i) / float(half);
        pts.push_back({from.x + radius * std::cos(a), from.y + radius * std::sin(a)});
    }
    drawPolygon(pts, color, 0, {});
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color, float lineWidth) {
    Shape s;
    s.points = {from, to};
    s.closed = false;
    s.borderWidth = lineWidth;
    s.border = color;
    addShape(std::move(s));
}

void DrawNode::clear() {
    shapes_.clear();
}

void DrawNode::collectStencilPolygons(float threshold, std::vector<std::vector<Vec2>>& out) const {
    for (const Shape& s : shapes_) {
        if (!s.closed || s.points.size() < 3 || s.fill.a <= 0) continue;
        // The alpha must lie above the threshold: at 0.5, a fill of exactly 0.5 is left out.
        if (threshold < 1 && s.fill.a <= threshold) continue;
        out.push_back(s.points);
    }
}

void DrawNode::draw(DrawContext& ctx, const Affine& world, uint8_t opacity, Color3B color) {
    if (opacity == 0) return;
    std::vector<Vec2> stroke;
    for (const Shape& s : shapes_) {
        if (!s.triangles.empty()) {
            Color4B c = modulate(s.fill, opacity, color);
            // scratch_ is a member so that its storage is reused between shapes and frames; its
            // contents mean nothing outside draw.
            scratch_.clear();
            for (const Vec2& p : s.triangles) scratch_.push_back({world.apply(p), c, {}});
            ctx.drawTriangles(nullptr, scratch_);
        }
        // Drawn after the fill of the same shape, so the inner half of the border lies over the
        // fill.
        if (s.borderWidth > 0 && s.border.a > 0) {
            stroke.clear();
            appendStroke(s.points, s.closed, s.borderWidth, stroke);
            Color4B c = modulate(s.border, opacity, color);
            scratch_.clear();
            for (const Vec2& p : stroke) scratch_.push_back({world.apply(p), c, {}});
            ctx.drawTriangles(nullptr, scratch_);
        }
    }
}

}  // namespace qe
