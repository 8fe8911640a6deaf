#pragma once
// Vector shapes in node space: filled polygons with an optional border, dots, circles, rects
// and segments. Every shape is kept as a polygon, so a DrawNode can also serve as the stencil
// of a ClippingNode.
#include <vector>

#include "engine/render/DrawContext.h"
#include "engine/scene/Node.h"

namespace qe {

inline Color4B toColor4B(const Color4F& c) {
    auto b = [](float v) {
        return static_cast<uint8_t>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255 + 0.5f);
    };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

class DrawNode : public Node {
  public:
    struct Shape {
        std::vector<Vec2> points;  // outline, either orientation
        Color4F fill;
        float borderWidth = 0;  // full width, centred on the outline
        Color4F border;
        bool closed = true;           // false: an open polyline drawn with the border only
        std::vector<Vec2> triangles;  // fill, three points each
    };

    static DrawNode* create();

    void drawPolygon(const Vec2* points, int count, const Color4F& fill, float borderWidth,
                     const Color4F& border);
    void drawPolygon(const std::vector<Vec2>& points, const Color4F& fill, float borderWidth,
                     const Color4F& border) {
        drawPolygon(points.data(), static_cast<int>(points.size()), fill, borderWidth, border);
    }
    void drawSolidPoly(const Vec2* points, int count, const Color4F& color) {
        drawPolygon(points, count, color, 0, Color4F{0, 0, 0, 0});
    }
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color,
                  float lineWidth = 1);
    void drawDot(const Vec2& center, float radius, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, unsigned segments, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, unsigned segments, const Color4F& color,
                    float lineWidth = 1);
    // A line `2 * radius` wide with round ends.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color, float lineWidth = 1);
    void clear();

    const std::vector<Shape>& getShapes() const { return shapes_; }
    // Filled outlines in node space whose fill alpha passes the threshold (a threshold of 1 or
    // more takes every filled shape).
    void collectStencilPolygons(float alphaThreshold, std::vector<std::vector<Vec2>>& out) const;

    void draw(DrawContext& ctx, const Affine& world, uint8_t opacity, Color3B color) override;

  private:
    void addShape(Shape s);
    std::vector<Shape> shapes_;
    std::vector<Vertex> scratch_;
};

}  // namespace qe
