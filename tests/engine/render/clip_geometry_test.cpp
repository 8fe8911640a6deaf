// Polygon clipping used by the renderers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/ClipGeometry.h"

namespace qe::geom {
namespace {

// Signed: the sign follows the direction in which the vertices run, and signedArea2 returns twice
// the area.
float area(const Poly& p) {
    std::vector<Vec2> pts;
    for (const auto& v : p) pts.push_back(v.position);
    return signedArea2(pts) / 2;
}
// Adds absolute areas, so pieces running in opposite directions cannot cancel out. Overlapping
// pieces are counted twice and would show up as a sum that is too large.
float totalArea(const std::vector<Poly>& pieces) {
    float a = 0;
    for (const auto& p : pieces) a += std::fabs(area(p));
    return a;
}
// Texture coordinates run from 0 to 1 across the square, so on the 0..10 square used below they
// equal position / 10.
Poly square(float x0, float y0, float x1, float y1) {
    Color4B c{255, 255, 255, 255};
    return {
        {{x0, y0}, c, {0, 0}}, {{x1, y0}, c, {1, 0}}, {{x1, y1}, c, {1, 1}}, {{x0, y1}, c, {0, 1}}};
}

TEST(ClipGeometry, PiecesInsideAndOutsideAddUpToTheWhole) {
    // Square 0..10 against a diamond, a concave L and a pair of polygons, both ways.
    std::vector<std::vector<std::vector<Vec2>>> regions = {
        {{{5, -2}, {12, 5}, {5, 12}, {-2, 5}}},
        {{{2, 2}, {8, 2}, {8, 4}, {4, 4}, {4, 8}, {2, 8}}},
        {{{1, 1}, {3, 1}, {3, 3}}, {{6, 6}, {9, 6}, {9, 9}, {6, 9}}},
    };
    // The diamond leaves out four corner triangles of the square (legs 3); the L is 20; the
    // pair is 2 + 9.
    const float insideAreas[] = {100 - 4 * (0.5f * 3 * 3), 20, 11};
    // The flag selects the part to keep: false the inside, true the outside. For the diamond the
    // inside is 100 - 4 * 4.5 = 82, leaving 18 outside. Checking the inside alone as well as the
    // sum rules out an error in one part hidden by the opposite error in the other.
    for (size_t i = 0; i < regions.size(); ++i) {
        std::vector<Poly> in, out;
        ClipRegion(regions[i], false, 0).apply(square(0, 0, 10, 10), in);
        ClipRegion(regions[i], true, 0).apply(square(0, 0, 10, 10), out);
        EXPECT_NEAR(totalArea(in), insideAreas[i], 1e-3f) << "region " << i;
        EXPECT_NEAR(totalArea(in) + totalArea(out), 100, 1e-3f) << "region " << i;
    }
}

TEST(ClipGeometry, InterpolatesTextureCoordinatesOnTheCut) {
    std::vector<Poly> pieces;
    ClipRegion({{{5, -1}, {20, -1}, {20, 20}, {5, 20}}}, false, 0)
        .apply(square(0, 0, 10, 10), pieces);
    // The region covers x from 5 upwards, so one piece from 5 to 10 remains. Its new corners at x
    // = 5 must have u = 0.5, halfway between the original corners.
    ASSERT_EQ(pieces.size(), 1u);
    for (const Vertex& v : pieces[0]) {
        EXPECT_NEAR(v.uv.x, v.position.x / 10, 1e-5f);
        EXPECT_NEAR(v.uv.y, v.position.y / 10, 1e-5f);
    }
}

TEST(ClipGeometry, FeatheredRimFadesAlphaAcrossOnePixel) {
    std::vector<Poly> pieces;
    // Clip edge at x = 5; rim 1 wide from 4.5 (opaque) to 5.5 (clear).
    ClipRegion({{{-10, -10}, {5, -10}, {5, 20}, {-10, 20}}}, false, 1)
        .apply(square(0, 0, 10, 10), pieces);
    float opaqueArea = 0, maxX = 0;
    for (const auto& p : pieces)
        for (const Vertex& v : p) {
            maxX = std::max(maxX, v.position.x);
            // Vertices are expected to lie on the rim's two borders, where alpha is exactly 255 or
            // 0; the small tolerance absorbs float rounding.
            if (v.position.x <= 4.5f + 1e-4f) {
                EXPECT_EQ(v.color.a, 255);
            }
            if (v.position.x >= 5.5f - 1e-4f) {
                EXPECT_EQ(v.color.a, 0);
            }
        }
    for (const auto& p : pieces) {
        bool opaque = true;
        // One faded vertex is enough to leave a piece out, so the rim does not count as opaque.
        for (const Vertex& v : p) opaque = opaque && v.color.a == 255;
        if (opaque) opaqueArea += std::fabs(area(p));
    }
    EXPECT_NEAR(maxX, 5.5f, 1e-4f);
    // Opaque part: 4.5 * 10 = 45. The rim adds 1 * 10, which gives the total of 55 below.
    EXPECT_NEAR(opaqueArea, 45, 1e-3f);
    EXPECT_NEAR(totalArea(pieces), 55, 1e-3f);
}

TEST(ClipGeometry, TriangulatesConcavePolygonsOfEitherOrientation) {
    std::vector<Vec2> l{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};
    for (bool reversed : {false, true}) {
        auto pts = l;
        if (reversed) std::reverse(pts.begin(), pts.end());
        auto tris = triangulate(pts);
        // Six corners give 6 - 2 = 4 triangles. The L is a 4 by 1 bar plus a 1 by 3 bar, so the
        // areas must add up to 7.
        EXPECT_EQ(tris.size(), 4u);
        float sum = 0;
        for (const auto& t : tris) {
            // Triangles come out with positive area even when the input was reversed.
            EXPECT_GT(signedArea2(t), 0);
            sum += signedArea2(t) / 2;
        }
        EXPECT_NEAR(sum, 7, 1e-5f);
    }
}

TEST(ClipGeometry, StripsCoverConvexPolygonsExactlyOnce) {
    // A 360-point circle, a square and a triangle, in both orientations.
    std::vector<std::vector<Vec2>> shapes(3);
    // One point per degree; 0.0174533 is pi / 180.
    for (int d = 0; d < 360; ++d)
        shapes[0].push_back({50 * std::cos(d * 0.0174533f), 50 * std::sin(d * 0.0174533f)});
    shapes[1] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    shapes[2] = {{0, 0}, {3, 1}, {1, 2}};
    for (auto shape : shapes)
        for (bool reversed : {false, true}) {
            // Reverses the loop's own copy, so the entry in shapes keeps its order.
            if (reversed) std::reverse(shape.begin(), shape.end());
            std::vector<Vec2> tris;
            appendStrip(shape, tris);
            // A strip over n points has n - 2 triangles of three points each: 1074 points for the
            // circle, 6 for the square, 3 for the triangle.
            ASSERT_EQ(tris.size(), 3 * (shape.size() - 2));
            float sum = 0, sign = 0;
            for (size_t i = 0; i < tris.size(); i += 3) {
                float a = signedArea2({tris[i], tris[i + 1], tris[i + 2]});
                // The first triangle sets the direction that the rest must share, whichever way
                // the input runs. With no triangle turned over, a sum equal to the polygon's area
                // means that nothing is covered twice or left out.
                if (sign == 0) sign = a > 0 ? 1.f : -1.f;
                EXPECT_GT(a * sign, -1e-4f);  // no triangle folds back over another
                sum += std::fabs(a) / 2;
            }
            EXPECT_NEAR(sum, std::fabs(signedArea2(shape)) / 2, 1e-2f);
        }
}

TEST(ClipGeometry, ConvexityAndHull) {
    EXPECT_TRUE(isConvex({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    // The point (1, 0.5) dents the right side inwards. The next check shows that two points do not
    // count as a convex polygon.
    EXPECT_FALSE(isConvex({{0, 0}, {2, 0}, {1, 0.5f}, {2, 2}, {0, 2}}));
    EXPECT_FALSE(isConvex({{0, 0}, {1, 0}}));
    auto hull = convexHull({{0, 0}, {2, 0}, {1, 0.5f}, {2, 2}, {0, 2}, {1, 1}});
    // Only the corners of the 2 by 2 square stay; (1, 0.5) and (1, 1) lie inside it. Twice its
    // area is 8, and the positive sign fixes the hull's direction.
    EXPECT_EQ(hull.size(), 4u);
    EXPECT_NEAR(signedArea2(hull), 8, 1e-5f);
}

TEST(ClipGeometry, EmptyRegion) {
    std::vector<Poly> in, out;
    // A polygon of two points encloses nothing, so its inside is empty. With no polygons at all,
    // the outside is the whole square in one piece, and the rim width of 1 takes nothing from it.
    ClipRegion({{{0, 0}, {1, 1}}}, false, 1).apply(square(0, 0, 1, 1), in);
    ClipRegion({}, true, 1).apply(square(0, 0, 1, 1), out);
    EXPECT_TRUE(in.empty());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(totalArea(out), 1, 1e-6f);
}

}  // namespace
}  // namespace qe::geom
