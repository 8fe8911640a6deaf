#pragma once
// The one drawing path: nodes describe what they draw through this interface, and each
// renderer (window, offscreen, none) implements it.
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace qe {

class Texture2D;

struct Vertex {
    Vec2 position;  // world space, design points
    Color4B color;
    Vec2 uv;  // texture coordinates 0..1
};

enum class BlendMode { ALPHA, ADDITIVE };

struct TextStyle {
    std::string fontFile;  // TrueType file; empty for the system font
    float fontSize = 12;
    bool systemFont = false;
    int hAlign = 0;      // 0 left, 1 centre, 2 right
    float maxWidth = 0;  // 0: no wrapping
};

// Counter-clockwise hull of a point set (engine/render/ClipGeometry.cpp).
std::vector<Vec2> convexHull(std::vector<Vec2> points);

class DrawContext {
  public:
    virtual ~DrawContext() = default;
    // Triangles (three vertices each); texture may be null for solid colour.
    virtual void drawTriangles(Texture2D* texture, const std::vector<Vertex>& vertices) = 0;
    // Restricts drawing to a polygon (world space) until the matching pop; `inverted` keeps
    // what lies outside it.
    virtual void pushClipPolygon(const std::vector<Vec2>& polygon, bool inverted) = 0;
    virtual void popClip() = 0;
    // Axis-aligned scissor in world space.
    virtual void pushScissor(const Rect& worldRect) = 0;
    virtual void popScissor() = 0;

    // Restricts drawing to the union of several polygons until the matching popClip. A context
    // that clips to one polygon only gets their convex hull.
    virtual void pushClipPolygons(const std::vector<std::vector<Vec2>>& polygons, bool inverted) {
        if (polygons.size() == 1) {
            pushClipPolygon(polygons[0], inverted);
            return;
        }
        std::vector<Vec2> all;
        for (const auto& p : polygons) all.insert(all.end(), p.begin(), p.end());
        pushClipPolygon(convexHull(std::move(all)), inverted);
    }
    // Blending of the triangles that follow; a context without additive blending keeps alpha.
    virtual void setBlendMode(BlendMode mode) {}
};

// Helper: a textured quad from a node-space rectangle with texture rect in 0..1 units.
void drawQuad(DrawContext& ctx, Texture2D* tex, const Affine& world, const Rect& local,
              const Rect& uv, Color4B color, bool flipX = false, bool flipY = false);

}  // namespace qe
