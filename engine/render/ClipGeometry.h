#pragma once
// Polygon clipping for the renderers: triangles with their colours and texture coordinates are
// cut against clip regions on the CPU, so every renderer clips the same way and no stencil
// buffer is needed. Convex regions get a one-pixel anti-aliased rim (coverage folded into the
// vertex alpha), so round photo masks come out smooth.
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/DrawContext.h"

namespace qe::geom {

// A convex polygon whose vertices carry colour and texture coordinates.
using Poly = std::vector<Vertex>;

// Inside when n.x * x + n.y * y + c >= 0.
struct HalfPlane {
    Vec2 n;
    float c = 0;
    float eval(Vec2 p) const { return n.x * p.x + n.y * p.y + c; }
};

// Twice the signed area (positive when the vertices turn left).
float signedArea2(const std::vector<Vec2>& poly);
bool isConvex(const std::vector<Vec2>& poly);
// Drops repeated points and points on a straight line between their neighbours.
std::vector<Vec2> simplify(const std::vector<Vec2>& poly, float eps = 1e-4f);
// Ear clipping of a simple polygon (either orientation) into triangles.
std::vector<std::vector<Vec2>> triangulate(const std::vector<Vec2>& poly);
// The half-planes whose intersection is a convex polygon of positive orientation.
std::vector<HalfPlane> edgesOf(const std::vector<Vec2>& convexCcw);
// Sutherland-Hodgman step: keeps the part of `in` inside `h`, interpolating attributes.
void clipByHalfPlane(const Poly& in, const HalfPlane& h, Poly& out);
// Convex polygon moved outward by `d` along its edge normals (inward when negative).
std::vector<Vec2> offsetConvex(const std::vector<Vec2>& convexCcw, float d);
// Appends the fan triangles of a convex polygon.
void appendFan(const Poly& poly, std::vector<Vertex>& triangles);
// Appends a convex polygon as a strip of triangles stacked from its top down (rasterizers
// cross each row of thin pieces only a couple of times, unlike a fan's slivers).
void appendStrip(const Poly& poly, std::vector<Vertex>& triangles);
void appendStrip(const std::vector<Vec2>& convex, std::vector<Vec2>& triangles);

// One clip region: the inside (or, inverted, the outside) of one or more polygons.
class ClipRegion {
  public:
    // `feather` is the width of the anti-aliased rim in the polygons' units (0: hard edge).
    ClipRegion(const std::vector<std::vector<Vec2>>& polygons, bool inverted, float feather);
    // Appends to `out` the convex pieces of `poly` that lie in the region, coverage applied.
    void apply(const Poly& poly, std::vector<Poly>& out) const;
    bool isEmpty() const { return empty_; }

  private:
    struct Band {
        std::vector<HalfPlane> planes;
        Vec2 corners[4];
        HalfPlane edge;  // signed distance to the outer rim, in feather units
        Rect bounds;
    };
    void applyConvex(const Poly& poly, std::vector<Poly>& out) const;
    void applyTriangles(const Poly& poly, std::vector<Poly>& out) const;

    bool inverted_ = false;
    bool empty_ = false;
    bool convex_ = false;
    // Convex mode.
    std::vector<HalfPlane> inner_, outer_;
    std::vector<Vec2> innerPoints_;
    std::vector<Band> bands_;
    Rect outerBounds_;
    // Triangulated mode.
    std::vector<std::vector<HalfPlane>> pieces_;
};

}  // namespace qe::geom
