/*
 * Cuts textured, coloured polygons to a clip shape, or to everything outside it when inverted, and
 * turns polygons into triangle lists. A ClipRegion prepares its outline once, as half-planes whose
 * eval() is zero or more on the inner side, and apply() then cuts each polygon against them. A
 * single convex outline takes the fast path and may have a soft rim made of bands whose alpha
 * fades; other outlines are split into triangles. The half-planes rely on a positive signed area,
 * so outlines pass through oriented() before edgesOf().
 */
#include "engine/render/ClipGeometry.h"

#include <algorithm>
#include <cmath>

namespace qe::geom {
namespace {

// Rounds to the nearest value instead of truncating: from 200 to 100 at t = 0.25 gives 175.
uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    return static_cast<uint8_t>(std::lround(a + (float(b) - float(a)) * t));
}

Vertex lerpVertex(const Vertex& a, const Vertex& b, float t) {
    Vertex v;
    v.position = Vec2::lerp(a.position, b.position, t);
    v.uv = Vec2::lerp(a.uv, b.uv, t);
    v.color = {lerpByte(a.color.r, b.color.r, t), lerpByte(a.color.g, b.color.g, t),
               lerpByte(a.color.b, b.color.b, t), lerpByte(a.color.a, b.color.a, t)};
    return v;
}

// Starts from the first point, so the list must not be empty; the same holds for the overload
// below.
Rect boundsOf(const std::vector<Vec2>& pts) {
    float x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
    for (const Vec2& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect boundsOf(const Poly& poly) {
    float x0 = poly[0].position.x, x1 = x0, y0 = poly[0].position.y, y1 = y0;
    for (const Vertex& v : poly) {
        x0 = std::min(x0, v.position.x);
        x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y);
        y1 = std::max(y1, v.position.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Gives the outline a positive signed area, the winding for which edgesOf() and offsetConvex()
// have inside and outside the right way round.
std::vector<Vec2> oriented(std::vector<Vec2> poly) {
    if (signedArea2(poly) < 0) std::reverse(poly.begin(), poly.end());
    return poly;
}

// Keeps the part of `poly` inside every plane; false when nothing is left.
bool clipAll(const Poly& poly, const std::vector<HalfPlane>& planes, Poly& out) {
    // `a` is what remains so far and `b` receives the next cut; swapping them reuses their
    // storage. `out` is written only on success.
    Poly a = poly, b;
    for (const HalfPlane& h : planes) {
        clipByHalfPlane(a, h, b);
        if (b.size() < 3) return false;
        a.swap(b);
    }
    out = std::move(a);
    return true;
}

// Appends the convex pieces of `poly` outside the convex polygon given by `planes`.
void subtract(const Poly& poly, const std::vector<HalfPlane>& planes, std::vector<Poly>& out) {
    // Each plane splits off the part beyond it and passes the rest to the next plane, so the
    // pieces never overlap. Taking the square from 3 to 7 out of a 10 by 10 quad leaves pieces of
    // 30, 21, 21 and 12, which is 100 less the 16 removed.
    Poly rest = poly, outside, inside;
    for (const HalfPlane& h : planes) {
        clipByHalfPlane(rest, HalfPlane{-h.n, -h.c}, outside);
        if (outside.size() >= 3) out.push_back(outside);
        clipByHalfPlane(rest, h, inside);
        // Nothing is left on the inner side, so the parts already appended make up the whole
        // result.
        if (inside.size() < 3) return;
        rest.swap(inside);
    }
}

// Scales alpha at the corners only; the fade between them comes from interpolation when the piece
// is drawn. Where eval() is 0.25 an alpha of 200 becomes 50, or 150 when inverted.
void applyCoverage(Poly& poly, const HalfPlane& edge, bool invert) {
    for (Vertex& v : poly) {
        float cov = std::clamp(edge.eval(v.position), 0.f, 1.f);
        if (invert) cov = 1 - cov;
        v.color.a = static_cast<uint8_t>(std::lround(v.color.a * cov));
    }
}

// Points on an edge count as inside, the same rule clipByHalfPlane() uses.
bool insideAll(Vec2 p, const std::vector<HalfPlane>& planes) {
    for (const HalfPlane& h : planes)
        if (h.eval(p) < 0) return false;
    return true;
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.intersects(b);
}

// Attributes anywhere in a triangle, from its corners.
struct Barycentric {
    // Held by reference, so the polygon must outlive this object.
    const Poly& tri;
    bool ok = false;
    float inv = 0;
    explicit Barycentric(const Poly& t) : tri(t) {
        if (t.size() != 3) return;
        float area = (t[1].position - t[0].position).cross(t[2].position - t[0].position);
        // Stays false for anything but a triangle with a usable area; callers then cut with
        // clipAll() instead, as the weights would mean nothing.
        ok = std::fabs(area) > 1e-6f;
        inv = ok ? 1 / area : 0;
    }
    void weights(Vec2 p, float& w0, float& w1, float& w2) const {
        const Vec2 a = tri[0].position, b = tri[1].position, c = tri[2].position;
        // Each weight is the area of the triangle facing that corner as a share of the whole.
        // `inv` keeps the sign of the area, so either winding gives positive weights inside.
        w0 = (b - p).cross(c - p) * inv;
        w1 = (c - p).cross(a - p) * inv;
        w2 = 1 - w0 - w1;
    }
    bool contains(Vec2 p) const {
        float w0, w1, w2;
        weights(p, w0, w1, w2);
        return w0 >= 0 && w1 >= 0 && w2 >= 0;
    }
    // A triangle is convex, so when all corners of a region lie in it the whole region does. No
    // points at all counts as not contained.
    bool containsAll(const Vec2* pts, size_t n) const {
        for (size_t i = 0; i < n; ++i)
            if (!contains(pts[i])) return false;
        return n > 0;
    }
    bool containsAll(const std::vector<Vec2>& pts) const {
        return containsAll(pts.data(), pts.size());
    }
    Vertex vertexAt(Vec2 p) const {
        float w0, w1, w2;
        weights(p, w0, w1, w2);
        auto ch = [&](uint8_t a, uint8_t b, uint8_t c) {
            // Rounding can push a weight slightly below 0 or above 1 at the border, and without
            // the clamp the byte would wrap round.
            return static_cast<uint8_t>(
                std::clamp(std::lround(a * w0 + b * w1 + c * w2), 0L, 255L));
        };
        const Vertex &A = tri[0], &B = tri[1], &C = tri[2];
        Vertex v;
        v.position = p;
        v.uv = A.uv * w0 + B.uv * w1 + C.uv * w2;
        v.color = {ch(A.color.r, B.color.r, C.color.r), ch(A.color.g, B.color.g, C.color.g),
                   ch(A.color.b, B.color.b, C.color.b), ch(A.color.a, B.color.a, C.color.a)};
        return v;
    }
    Poly at(const Vec2* pts, size_t n) const {
        Poly p;
        p.reserve(n);
        for (size_t i = 0; i < n; ++i) p.push_back(vertexAt(pts[i]));
        return p;
    }
    Poly at(const std::vector<Vec2>& pts) const { return at(pts.data(), pts.size()); }
    // The part of a convex region inside the triangle, with the triangle's attributes; cutting
    // the region by the triangle's three edges costs far less than the reverse for long outlines.
    bool intersect(const Vec2* pts, size_t n, Poly& out) const {
        Poly region;
        region.reserve(n);
        // Only positions matter while cutting; the empty texture coordinates and colours are
        // replaced from the triangle at the end.
        for (size_t i = 0; i < n; ++i) region.push_back({pts[i], {}, {}});
        std::vector<Vec2> corners{tri[0].position, tri[1].position, tri[2].position};
        // A triangle wound the other way would have its planes facing outwards, and the cut would
        // keep nothing.
        if (signedArea2(corners) < 0) std::reverse(corners.begin(), corners.end());
        if (!clipAll(region, edgesOf(corners), out)) return false;
        for (Vertex& v : out) v = vertexAt(v.position);
        return true;
    }
};

}  // namespace

// Twice the area by the shoelace sum, with the winding as its sign: (0,0), (2,0), (2,1) gives 2
// for an area of 1. An empty list gives 0.
float signedArea2(const std::vector<Vec2>& poly) {
    float a = 0;
    for (size_t i = 0, n = poly.size(); i < n; ++i) a += poly[i].cross(poly[(i + 1) % n]);
    return a;
}

bool isConvex(const std::vector<Vec2>& poly) {
    size_t n = poly.size();
    if (n < 3) return false;
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = poly[i], b = poly[(i + 1) % n], c = poly[(i + 2) % n];
        float cr = (b - a).cross(c - b);
        // Corners on a straight line turn neither way and must not decide the sign.
        if (std::fabs(cr) < 1e-9f) continue;
        int s = cr > 0 ? 1 : -1;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    // A polygon winding around more than once is not convex either.
    float turn = 0;
    // A five-pointed star turns the same way at every corner but adds up to 4 pi, whereas a convex
    // outline adds up to 2 pi. The sign test in the return also rejects points that all lie on one
    // line.
    for (size_t i = 0; i < n; ++i) {
        Vec2 d0 = poly[(i + 1) % n] - poly[i], d1 = poly[(i + 2) % n] - poly[(i + 1) % n];
        turn += d0.angleTo(d1);
    }
    return sign != 0 && std::fabs(turn) < 2 * 3.14159265f + 0.01f;
}

std::vector<Vec2> simplify(const std::vector<Vec2>& poly, float eps) {
    std::vector<Vec2> pts;
    // Drops points closer than eps to the last one kept; the loop after it does the same across
    // the closing edge.
    for (const Vec2& p : poly)
        if (pts.empty() || pts.back().distanceSquared(p) > eps * eps) pts.push_back(p);
    while (pts.size() > 1 && pts.front().distanceSquared(pts.back()) <= eps * eps) pts.pop_back();
    bool changed = true;
    while (changed && pts.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < pts.size() && pts.size() >= 3; ++i) {
            size_t n = pts.size();
            Vec2 a = pts[(i + n - 1) % n], b = pts[i], c = pts[(i + 1) % n];
            float len = (c - a).length();
            // Removes b when a and c nearly coincide, which makes b a spike, or when b lies almost
            // on the line through them; the cross product over the length is its distance from
            // that line. Each removal gives the neighbours new neighbours, hence the repeated
            // passes. The result can have fewer than three points.
            if (len <= eps || std::fabs((b - a).cross(c - a)) / len <= eps * 0.01f) {
                pts.erase(pts.begin() + static_cast<long>(i));
                changed = true;
            }
        }
    }
    return pts;
}

// Ear clipping: finds a corner whose triangle holds no other vertex, cuts it off and starts again.
// An outline with n corners gives n - 2 triangles, so an L shape with six gives four. Input that
// runs out of ears returns the triangles found so far.
std::vector<std::vector<Vec2>> triangulate(const std::vector<Vec2>& input) {
    std::vector<std::vector<Vec2>> tris;
    std::vector<Vec2> pts = oriented(simplify(input));
    auto inTri = [](Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
        // The border counts as inside, so a vertex lying on an edge of the candidate also blocks
        // it.
        return (b - a).cross(p - a) >= 0 && (c - b).cross(p - b) >= 0 && (a - c).cross(p - c) >= 0;
    };
    while (pts.size() > 3) {
        size_t n = pts.size();
        bool found = false;
        for (size_t i = 0; i < n; ++i) {
            Vec2 a = pts[(i + n - 1) % n], b = pts[i], c = pts[(i + 1) % n];
            if ((b - a).cross(c - b) <= 0) continue;  // reflex corner
            bool ear = true;
            for (size_t j = 0; j < n && ear; ++j) {
                if (j == i || j == (i + 1) % n || j == (i + n - 1) % n) continue;
                // Vertices in the same place as a corner are passed over; since the border counts
                // as inside, they would otherwise block the ear.
                if (pts[j] == a || pts[j] == b || pts[j] == c) continue;
                if (inTri(pts[j], a, b, c)) ear = false;
            }
            if (!ear) continue;
            tris.push_back({a, b, c});
            pts.erase(pts.begin() + static_cast<long>(i));
            found = true;
            break;
        }
        if (!found) break;  // self-intersecting input: stop rather than loop
    }
    if (pts.size() == 3 && signedArea2(pts) > 0) tris.push_back(pts);
    return tris;
}

// One inward half-plane per edge, for an outline with positive signed area. The normals have unit
// length, so eval() is a distance in the outline's units: the edge from (0,0) to (10,0) gives 3
// for the point (5,3).
std::vector<HalfPlane> edgesOf(const std::vector<Vec2>& poly) {
    std::vector<HalfPlane> planes;
    for (size_t i = 0, n = poly.size(); i < n; ++i) {
        Vec2 a = poly[i], d = poly[(i + 1) % n] - a;
        float len = d.length();
        // An edge without length has no direction; skipping it avoids a division by zero and can
        // leave fewer planes than points.
        if (len <= 0) continue;
        Vec2 nrm{-d.y / len, d.x / len};  // interior lies to the left
        planes.push_back({nrm, -(nrm.x * a.x + nrm.y * a.y)});
    }
    return planes;
}

// Walks the edges, keeping the inner corners and adding a new vertex at each crossing. `in` and
// `out` must be different objects, because `out` is cleared first. The result can have fewer than
// three vertices, so callers check its size.
void clipByHalfPlane(const Poly& in, const HalfPlane& h, Poly& out) {
    out.clear();
    size_t n = in.size();
    if (n == 0) return;
    for (size_t i = 0; i < n; ++i) {
        const Vertex& a = in[i];
        const Vertex& b = in[(i + 1) % n];
        float da = h.eval(a.position), db = h.eval(b.position);
        if (da >= 0) out.push_back(a);
        // With distances 3 and -1 the crossing lies at 3 / 4 of the edge. One of the two is
        // negative and the other is not, so the divisor cannot be zero.
        if ((da >= 0) != (db >= 0)) out.push_back(lerpVertex(a, b, da / (da - db)));
    }
}

// Moves every edge outwards by d, or inwards for a negative d, keeping one output point per input
// point so that indices still match. Shrinking too far turns the outline inside out; the caller
// has to test for that.
std::vector<Vec2> offsetConvex(const std::vector<Vec2>& poly, float d) {
    size_t n = poly.size();
    std::vector<Vec2> out;
    out.reserve(n);
    auto outward = [&](size_t i) {
        Vec2 e = poly[(i + 1) % n] - poly[i];
        float len = e.length();
        return len > 0 ? Vec2{e.y / len, -e.x / len} : Vec2{};
    };
    for (size_t i = 0; i < n; ++i) {
        Vec2 n0 = outward((i + n - 1) % n), n1 = outward(i);
        // Dividing by k makes the shift along each of the two normals exactly d. At a right angle
        // k is 1, so with d = 1 the corner (10,10) of a square moves to (11,11). Where the outline
        // folds back on itself k nears 0 and the point would fly off, so one normal is used alone.
        float k = 1 + n0.dot(n1);
        out.push_back(k > 1e-3f ? poly[i] + (n0 + n1) * (d / k) : poly[i] + n1 * d);
    }
    return out;
}

namespace {

// Triangles of a convex polygon stacked from its topmost vertex down: the left and right
// chains advance in turn, whichever reaches less far down, each step adding one triangle.
template <class P, class Pos, class Emit>
void strip(const std::vector<P>& poly, Pos pos, Emit emit) {
    size_t n = poly.size();
    size_t top = 0;
    for (size_t i = 1; i < n; ++i)
        if (pos(poly[i]).y < pos(poly[top]).y) top = i;
    // `l` walks forwards through the indices and `r` backwards; the part still to be filled lies
    // between them, and the loop ends when they are neighbours.
    size_t l = (top + 1) % n, r = (top + n - 1) % n;
    emit(poly[top], poly[l], poly[r]);
    while ((l + 1) % n != r) {
        size_t nl = (l + 1) % n, nr = (r + n - 1) % n;
        // Corners are passed in the polygon's own order in both branches, so every triangle keeps
        // its winding.
        if (pos(poly[nl]).y <= pos(poly[nr]).y) {
            emit(poly[l], poly[nl], poly[r]);
            l = nl;
        } else {
            emit(poly[l], poly[nr], poly[r]);
            r = nr;
        }
    }
}

}  // namespace

// Adds to `tris` without clearing it, so several polygons can share one list.
void appendStrip(const Poly& poly, std::vector<Vertex>& tris) {
    if (poly.size() < 3) return;
    strip(
        poly, [](const Vertex& v) { return v.position; },
        [&](const Vertex& a, const Vertex& b, const Vertex& c) {
            tris.push_back(a);
            tris.push_back(b);
            tris.push_back(c);
        });
}

void appendStrip(const std::vector<Vec2>& poly, std::vector<Vec2>& tris) {
    if (poly.size() < 3) return;
    strip(
        poly, [](const Vec2& v) { return v; },
        [&](Vec2 a, Vec2 b, Vec2 c) {
            tris.insert(tris.end(), {a, b, c});
        });
}

// Every triangle shares the first vertex, which suits convex polygons only: five vertices give
// three triangles. Writing the test as i + 1 keeps an empty polygon from underflowing the unsigned
// size.
void appendFan(const Poly& poly, std::vector<Vertex>& tris) {
    for (size_t i = 1; i + 1 < poly.size(); ++i) {
        tris.push_back(poly[0]);
        tris.push_back(poly[i]);
        tris.push_back(poly[i + 1]);
    }
}

ClipRegion::ClipRegion(const std::vector<std::vector<Vec2>>& polygons, bool inverted, float feather)
    : inverted_(inverted) {
    std::vector<std::vector<Vec2>> clean;
    for (const auto& p : polygons) {
        auto s = simplify(p);
        // Outlines that shrink to a point or a line are dropped here, so the code below can rely
        // on a real area and a known winding.
        if (s.size() >= 3 && std::fabs(signedArea2(s)) > 1e-6f)
            clean.push_back(oriented(std::move(s)));
    }
    // Nothing usable remains: apply() then keeps nothing, or the whole polygon when inverted.
    if (clean.empty()) {
        empty_ = true;
        return;
    }
    if (clean.size() == 1 && isConvex(clean[0])) {
        convex_ = true;
        const auto& p = clean[0];
        std::vector<Vec2> in = p, out = p;
        if (feather > 0) {
            in = offsetConvex(p, -feather / 2);
            out = offsetConvex(p, feather / 2);
            // Too small for a rim: the inner polygon turned inside out.
            bool ok = signedArea2(in) > 0;
            // The area alone misses some cases: a 4 by 4 square with a feather of 6 shrinks to one
            // of side -2, turned half round but with positive area. Its edges then run against the
            // original ones, which this test catches.
            for (size_t i = 0, n = p.size(); ok && i < n; ++i)
                ok = (in[(i + 1) % n] - in[i]).dot(p[(i + 1) % n] - p[i]) > 0;
            // Falls back to a hard edge, with the inner and outer outlines both equal to the
            // original and no bands.
            if (!ok) {
                in = out = p;
                feather = 0;
            }
        }
        inner_ = edgesOf(in);
        innerPoints_ = in;
        outer_ = edgesOf(out);
        outerBounds_ = boundsOf(out);
        if (feather > 0) {
            for (size_t i = 0, n = p.size(); i < n; ++i) {
                // One quad per edge between the inner and the outer line. Neighbouring quads share
                // the side at their common corner, so the rim has neither gaps nor overlaps.
                std::vector<Vec2> quad{in[i], in[(i + 1) % n], out[(i + 1) % n], out[i]};
                if (std::fabs(signedArea2(quad)) < 1e-6f) continue;
                Band b;
                quad = oriented(quad);
                b.planes = edgesOf(quad);
                std::copy(quad.begin(), quad.end(), b.corners);
                Vec2 e = p[(i + 1) % n] - p[i];
                float len = e.length();
                Vec2 nrm{-e.y / len, e.x / len};
                // eval = distance inward from the outer line, divided by the rim width.
                b.edge = {nrm / feather, -(nrm.x * out[i].x + nrm.y * out[i].y) / feather};
                b.bounds = boundsOf(quad);
                bands_.push_back(std::move(b));
            }
        }
        return;
    }
    // Several outlines, or one that is not convex, become triangles stored as half-planes. The
    // feather is not used on this path, so the edges are hard.
    for (const auto& p : clean)
        for (const auto& tri : triangulate(p)) pieces_.push_back(edgesOf(tri));
    if (pieces_.empty()) empty_ = true;
}

// Appends the visible pieces to `out` and leaves what is there alone; polygons with fewer than
// three vertices add nothing.
void ClipRegion::apply(const Poly& poly, std::vector<Poly>& out) const {
    if (poly.size() < 3) return;
    if (empty_) {
        if (inverted_) out.push_back(poly);
        return;
    }
    if (convex_)
        applyConvex(poly, out);
    else
        applyTriangles(poly, out);
}

void ClipRegion::applyConvex(const Poly& poly, std::vector<Poly>& out) const {
    Rect bb = boundsOf(poly);
    // Tested against the outer outline, so the soft rim counts as part of the shape.
    if (!overlaps(bb, outerBounds_)) {
        if (inverted_) out.push_back(poly);
        return;
    }
    // The inner outline is convex, so when all corners are within it the whole polygon is at full
    // coverage and passes uncut, or vanishes when inverted.
    bool allInside = std::all_of(poly.begin(), poly.end(),
                                 [&](const Vertex& v) { return insideAll(v.position, inner_); });
    if (allInside) {
        if (!inverted_) out.push_back(poly);
        return;
    }
    // Pieces lying wholly inside a triangle need no cutting: their corners take the
    // triangle's attributes (the common case: a photo's quad around its round mask).
    Barycentric bary(poly);
    Poly piece;
    if (!inverted_) {
        if (bary.ok && bary.containsAll(innerPoints_))
            out.push_back(bary.at(innerPoints_));
        else if (bary.ok ? bary.intersect(innerPoints_.data(), innerPoints_.size(), piece)
                         : clipAll(poly, inner_, piece))
            out.push_back(std::move(piece));
    } else {
        // Everything beyond the outer line stays at full strength; the bands below add the rim.
        subtract(poly, outer_, out);
    }
    // Both modes use the same bands, and only the direction of the fade differs. Without a feather
    // there are none.
    for (const Band& b : bands_) {
        if (!overlaps(bb, b.bounds)) continue;
        if (bary.ok && bary.containsAll(b.corners, 4)) {
            piece = bary.at(b.corners, 4);
        } else if (!(bary.ok ? bary.intersect(b.corners, 4, piece)
                             : clipAll(poly, b.planes, piece))) {
            continue;
        }
        // Must follow the cut, because coverage is worked out from the final corner positions.
        applyCoverage(piece, b.edge, inverted_);
        out.push_back(std::move(piece));
    }
}

void ClipRegion::applyTriangles(const Poly& poly, std::vector<Poly>& out) const {
    Poly piece;
    if (!inverted_) {
        for (const auto& planes : pieces_)
            if (clipAll(poly, planes, piece)) out.push_back(piece);
        return;
    }
    // Each triangle is taken out of whatever the earlier ones left, so a piece survives only if it
    // lies outside all of them.
    std::vector<Poly> cur{poly}, next;
    for (const auto& planes : pieces_) {
        next.clear();
        for (const Poly& p : cur) subtract(p, planes, next);
        cur.swap(next);
        if (cur.empty()) return;
    }
    for (auto& p : cur) out.push_back(std::move(p));
}

}  // namespace qe::geom

namespace qe {

// Sorts the points from left to right and builds the lower and the upper chain in turn, dropping
// each point that does not make a positive turn, so points along a straight side go too. A square
// with a point in its middle gives the four corners. Fewer than three distinct points come back
// sorted but otherwise as they are.
std::vector<Vec2> convexHull(std::vector<Vec2> pts) {
    std::sort(pts.begin(), pts.end(),
              [](Vec2 a, Vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return pts;
    std::vector<Vec2> hull(2 * pts.size());
    size_t k = 0;
    auto turn = [](Vec2 o, Vec2 a, Vec2 b) { return (a - o).cross(b - o); };
    for (size_t i = 0; i < pts.size(); ++i) {  // lower chain
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // `lower` keeps the second pass from removing points of the finished lower chain. The walk
    // starts at the last but one point, since the last already ends that chain.
    for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {  // upper chain
        while (k >= lower && turn(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // The upper chain ends on the starting point, which is already first in the hull, so the
    // repeat is cut off.
    hull.resize(k - 1);
    return hull;
}

}  // namespace qe
