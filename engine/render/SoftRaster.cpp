/*
 * Fills triangles in software into a rectangle of 32-bit pixels laid out as 0xAARRGGBB, optionally
 * textured from tightly packed R, G, B, A bytes. Both entry points cut a vertex list into threes
 * and hand each triangle to drawTriangle, which walks its rows and tests pixel centres against
 * three edge functions. The same edge values decide coverage, interpolate vertex colours and step
 * the texture coordinates. A covered pixel is either finished by one of two integer filters or
 * goes through sample() and then blend() or store(). Nothing is kept between calls, so triangles
 * land in the order given.
 */
#include "engine/render/SoftRaster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace qe::soft {
namespace {

// A line as a function of the pixel position: zero on it, positive on the triangle's side. Moving
// one pixel right changes the value by exactly `a`, which lets the row loop step it by addition.
struct Edge {
    float a, b, c;  // a * x + b * y + c
    bool topLeft;
    float at(float x, float y) const { return a * x + b * y + c; }
};

// Edge from p to q of a triangle whose edge functions are positive inside.
Edge makeEdge(Vec2 p, Vec2 q) {
    Edge e;
    e.a = p.y - q.y;
    e.b = q.x - p.x;
    e.c = p.x * q.y - p.y * q.x;
    // Of two triangles sharing this edge, exactly one owns the pixel centres lying on it.
    e.topLeft = (e.a > 0) || (e.a == 0 && e.b > 0);
    return e;
}

// A centre exactly on an edge counts only for a top or left edge. Accepting every zero would blend
// the seam of two adjoining triangles twice, and accepting none would leave a gap.
inline bool inside(float w, bool topLeft) {
    return w > 0 || (w == 0 && topLeft);
}

// Levels from 0 to 255 held as floats, with the colour not multiplied by alpha.
struct Texel {
    float r, g, b, a;
};

inline Texel sample(const Image& img, float u, float v) {
    // Texel centres sit at half positions, hence the shift: u = 0.5 in a picture 4 wide gives fx =
    // 1.5, an even mix of texels 1 and 2.
    float fx = u * img.width - 0.5f, fy = v * img.height - 0.5f;
    float flx = std::floor(fx), fly = std::floor(fy);
    float tx = fx - flx, ty = fy - fly;
    int x0 = static_cast<int>(flx), y0 = static_cast<int>(fly);
    // x1 and y1 are taken before x0 and y0 are clamped. Left of the first centre x0 is -1 and x1
    // is 0, so both end on texel 0; clamping x0 first would mix in texel 1.
    int x1 = std::clamp(x0 + 1, 0, img.width - 1), y1 = std::clamp(y0 + 1, 0, img.height - 1);
    x0 = std::clamp(x0, 0, img.width - 1);
    y0 = std::clamp(y0, 0, img.height - 1);
    const uint8_t* p00 = img.rgba + (size_t(y0) * img.width + x0) * 4;
    const uint8_t* p10 = img.rgba + (size_t(y0) * img.width + x1) * 4;
    const uint8_t* p01 = img.rgba + (size_t(y1) * img.width + x0) * 4;
    const uint8_t* p11 = img.rgba + (size_t(y1) * img.width + x1) * 4;
    float w00 = (1 - tx) * (1 - ty), w10 = tx * (1 - ty), w01 = (1 - tx) * ty, w11 = tx * ty;
    // The AND of the alphas is 255 only when all four are 255; likewise the OR below is 0 only
    // when all four are 0.
    if ((p00[3] & p10[3] & p01[3] & p11[3]) == 255) {
        // Four opaque texels (the inside of most pictures): the plain weighted sum.
        return {p00[0] * w00 + p10[0] * w10 + p01[0] * w01 + p11[0] * w11,
                p00[1] * w00 + p10[1] * w10 + p01[1] * w01 + p11[1] * w11,
                p00[2] * w00 + p10[2] * w10 + p01[2] * w01 + p11[2] * w11, 255.f};
    }
    if ((p00[3] | p10[3] | p01[3] | p11[3]) == 0) return {0, 0, 0, 0};
    // Weighted by alpha so transparent texels' colour does not bleed into the edges.
    float a00 = p00[3] * w00, a10 = p10[3] * w10, a01 = p01[3] * w01, a11 = p11[3] * w11;
    float a = a00 + a10 + a01 + a11;
    // Can still be zero when the only visible texels carry zero weight, and the division below
    // must not see that.
    if (a <= 0) return {0, 0, 0, 0};
    float inv = 1 / a;
    float r = (p00[0] * a00 + p10[0] * a10 + p01[0] * a01 + p11[0] * a11) * inv;
    float g = (p00[1] * a00 + p10[1] * a10 + p01[1] * a01 + p11[1] * a11) * inv;
    float b = (p00[2] * a00 + p10[2] * a10 + p01[2] * a01 + p11[2] * a11) * inv;
    return {r, g, b, a};
}

// `a` is a level from 0 to 255 and may be fractional. Over a red of 100, a red of 200 at half
// alpha gives 150 in the normal mode and 200 when added.
inline void blend(uint32_t& dst, float r, float g, float b, float a, BlendMode mode) {
    if (a <= 0.5f) return;
    float k = a / 255.f;
    float dr = float((dst >> 16) & 0xff), dg = float((dst >> 8) & 0xff), db = float(dst & 0xff);
    float da = float(dst >> 24);
    uint32_t outA;
    if (mode == BlendMode::ADDITIVE) {
        dr = std::min(255.f, dr + r * k);
        dg = std::min(255.f, dg + g * k);
        db = std::min(255.f, db + b * k);
        // Adding light leaves the target's coverage as it was.
        outA = static_cast<uint32_t>(da);
    } else {
        dr += (r - dr) * k;
        dg += (g - dg) * k;
        db += (b - db) * k;
        // An opaque target stays opaque: 127.5 + 255 * 0.5 + 0.5 truncates to 255.
        outA = static_cast<uint32_t>(a + da * (1 - k) + 0.5f);
    }
    dst = (std::min(outA, 255u) << 24) | (static_cast<uint32_t>(dr + 0.5f) << 16) |
          (static_cast<uint32_t>(dg + 0.5f) << 8) | static_cast<uint32_t>(db + 0.5f);
}

// COPY has no BlendMode counterpart; it is reached through copyTriangles.
enum class Op { ALPHA, ADD, COPY };

// Replaces the pixel, alpha included. Clamping comes before the cast because converting a negative
// float to unsigned is undefined.
inline void store(uint32_t& dst, float r, float g, float b, float a) {
    auto q = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, 255.f) + 0.5f); };
    dst = (q(a) << 24) | (q(r) << 16) | (q(g) << 8) | q(b);
}

// `exact` set: every pixel takes the floating-point path (the reference the fast paths are
// compared with).
void drawTriangle(Target& t, const Image* img, Vertex v0, Vertex v1, Vertex v2, Op op, bool exact) {
    Vec2 p0 = v0.position, p1 = v1.position, p2 = v2.position;
    float area = (p1 - p0).cross(p2 - p0);
    // `area` is twice the triangle's area. Slivers are dropped here, before it becomes a divisor.
    if (std::fabs(area) < 1e-6f) return;
    // Either winding is accepted. Whole vertices are swapped, not just positions, so colours and
    // texture coordinates stay with their weights.
    if (area < 0) {
        std::swap(v1, v2);
        std::swap(p1, p2);
        area = -area;
    }
    // Half-open bounds cut to the target's rectangle: x from 2.3 to 5.2 gives columns 2 to 5.
    // Pixels are written without another bounds check, so that rectangle has to lie inside the
    // buffer.
    int xa = std::max(t.x0, static_cast<int>(std::floor(std::min({p0.x, p1.x, p2.x}))));
    int xb = std::min(t.x1, static_cast<int>(std::ceil(std::max({p0.x, p1.x, p2.x}))));
    int ya = std::max(t.y0, static_cast<int>(std::floor(std::min({p0.y, p1.y, p2.y}))));
    int yb = std::min(t.y1, static_cast<int>(std::ceil(std::max({p0.y, p1.y, p2.y}))));
    if (xa >= xb || ya >= yb) return;
    // The edge opposite each vertex gives that vertex's barycentric weight.
    Edge e0 = makeEdge(p1, p2), e1 = makeEdge(p2, p0), e2 = makeEdge(p0, p1);
    // The three edge values at a point sum to `area`, so multiplying by this turns them into
    // weights that sum to 1.
    const float inv = 1 / area;
    const bool uniform = v0.color == v1.color && v1.color == v2.color;
    const Color4B c0 = v0.color, c1 = v1.color, c2 = v2.color;
    const bool white = uniform && c0 == Color4B{255, 255, 255, 255};
    // Added tinted texels: level = tint * tint alpha * sum(texel * texel alpha * weight), the
    // weights in 1/65536 and each product of levels in 1/255.
    const float addAlphaScale = c0.a / (65536.f * 255.f);
    // At full scale the texel sum is 255 * 255 * 65536, which this brings to tint * tint alpha /
    // 255. Both scales use the first vertex's colour, so they hold only for a uniform triangle.
    const float addScale[3] = {c0.r * c0.a / (65536.f * 255.f * 255.f * 255.f),
                               c0.g * c0.a / (65536.f * 255.f * 255.f * 255.f),
                               c0.b * c0.a / (65536.f * 255.f * 255.f * 255.f)};
    const float du = (e0.a * v0.uv.x + e1.a * v1.uv.x + e2.a * v2.uv.x) * inv;
    const float dv = (e0.a * v0.uv.y + e1.a * v1.uv.y + e2.a * v2.uv.y) * inv;
    for (int y = ya; y < yb; ++y) {
        float py = y + 0.5f;
        // The span of the row where every edge function can be non-negative (one pixel of slack
        // each side; the exact test below decides).
        int from = xa, to = xb;
        bool empty = false;
        for (const Edge* e : {&e0, &e1, &e2}) {
            // Measured at the leftmost column. With a = 2 and w = -7 the edge is crossed 3.5
            // pixels on, so the span starts at xa + 2 while the first covered centre is xa + 4.
            float w = e->at(xa + 0.5f, py);
            if (e->a > 0)
                from = std::max(from, xa + static_cast<int>(std::floor(-w / e->a)) - 1);
            else if (e->a < 0)
                to = std::min(to, xa + static_cast<int>(std::ceil(w / -e->a)) + 2);
            else if (w < 0)
                empty = true;
        }
        if (empty || from >= to) continue;
        // Computed afresh for each row, so rounding from the repeated additions cannot build up
        // down the triangle.
        float w0 = e0.at(from + 0.5f, py), w1 = e1.at(from + 0.5f, py), w2 = e2.at(from + 0.5f, py);
        // Texture coordinates are affine in x: stepped along the row.
        float u = (w0 * v0.uv.x + w1 * v1.uv.x + w2 * v2.uv.x) * inv;
        float v = (w0 * v0.uv.y + w1 * v1.uv.y + w2 * v2.uv.y) * inv;
        // The pitch counts pixels, not bytes.
        uint32_t* row = t.pixels + size_t(y) * size_t(t.pitch);
        // Two common cases filter in integers, with texel positions in 16.16 fixed point, away
        // from the picture's border: a white picture blended normally (turned sprites), whose
        // four opaque texels are stored as they are, and a tinted picture added (particles),
        // whose premultiplied texels are summed; everything else takes the exact path below.
        const float uEnd = u + du * float(to - from), vEnd = v + dv * float(to - from);
        // Checking both ends covers the whole row, since the coordinates are affine. The limit
        // keeps the fixed-point values within 32 bits: a picture 4096 wide reaches at most 2 *
        // 4096 * 65536 = 2^29.
        const bool inRange = std::fabs(u) < 2 && std::fabs(uEnd) < 2 && std::fabs(v) < 2 &&
                             std::fabs(vEnd) < 2 && !exact && img;
        const bool fixedTexels = inRange && white && op == Op::ALPHA;
        const bool fixedAdd = inRange && uniform && op == Op::ADD;
        int32_t fu = 0, fv = 0, dfu = 0, dfv = 0;
        if (fixedTexels || fixedAdd) {
            // Rounds to nearest on both sides of zero; a bare cast would pull negative positions
            // towards zero.
            auto fixed = [](float f) {
                return static_cast<int32_t>(f * 65536.f + (f >= 0 ? 0.5f : -0.5f));
            };
            // Same half-texel shift as in sample(), so both paths pick the same neighbours. The
            // steps below are differences and need no shift.
            fu = fixed(u * img->width - 0.5f);
            fv = fixed(v * img->height - 0.5f);
            dfu = fixed(du * img->width);
            dfv = fixed(dv * img->height);
        }
        for (int x = from; x < to;
             ++x, w0 += e0.a, w1 += e1.a, w2 += e2.a, u += du, v += dv, fu += dfu, fv += dfv) {
            if (!inside(w0, e0.topLeft) || !inside(w1, e1.topLeft) || !inside(w2, e2.topLeft))
                continue;
            if (fixedAdd) {
                // The shift rounds down for negatives too: -0.5 is -32768 and becomes -1. Compared
                // as unsigned, -1 turns huge, so one test refuses both sides and guarantees a
                // right and a lower neighbour. Border pixels fall through to the clamping
                // sample().
                const int32_t tx0 = fu >> 16, ty0 = fv >> 16;
                if (static_cast<uint32_t>(tx0) < static_cast<uint32_t>(img->width - 1) &&
                    static_cast<uint32_t>(ty0) < static_cast<uint32_t>(img->height - 1)) {
                    const uint8_t* p00 = img->rgba + (size_t(ty0) * size_t(img->width) + tx0) * 4;
                    const uint8_t* p01 = p00 + size_t(img->width) * 4;
                    const uint32_t fx = (fu >> 8) & 0xff, fy = (fv >> 8) & 0xff;
                    // Fractions cut to 8 bits give weights that sum to exactly 65536: fx = 64 and
                    // fy = 128 give 24576, 8192, 24576 and 8192.
                    const uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy),
                                   w01 = (256 - fx) * fy, w11 = fx * fy;
                    const uint32_t cover =
                        p00[3] * w00 + p00[7] * w10 + p01[3] * w01 + p01[7] * w11;
                    // The exact path drops what would add less than half a level of alpha.
                    if (float(cover) * addAlphaScale <= 0.5f) continue;
                    // The largest sum, 255 * 255 * 65536 = 4261478400, still fits in 32 unsigned
                    // bits, so the arithmetic must stay unsigned.
                    auto premultiplied = [&](int c) {
                        return float(
                            uint32_t(p00[c] * p00[3]) * w00 + uint32_t(p00[4 + c] * p00[7]) * w10 +
                            uint32_t(p01[c] * p01[3]) * w01 + uint32_t(p01[4 + c] * p01[7]) * w11);
                    };
                    uint32_t& d = row[x];
                    const float dr =
                        std::min(255.f, float((d >> 16) & 0xff) + premultiplied(0) * addScale[0]);
                    const float dg =
                        std::min(255.f, float((d >> 8) & 0xff) + premultiplied(1) * addScale[1]);
                    const float db =
                        std::min(255.f, float(d & 0xff) + premultiplied(2) * addScale[2]);
                    d = (d & 0xff000000u) | (static_cast<uint32_t>(dr + 0.5f) << 16) |
                        (static_cast<uint32_t>(dg + 0.5f) << 8) | static_cast<uint32_t>(db + 0.5f);
                    continue;
                }
            }
            if (fixedTexels) {
                const int32_t tx0 = fu >> 16, ty0 = fv >> 16;
                if (static_cast<uint32_t>(tx0) < static_cast<uint32_t>(img->width - 1) &&
                    static_cast<uint32_t>(ty0) < static_cast<uint32_t>(img->height - 1)) {
                    const uint8_t* p00 = img->rgba + (size_t(ty0) * size_t(img->width) + tx0) * 4;
                    // Two texels of each of the two rows in one load each: R, G, B, A bytes.
                    uint64_t top, bottom;
                    // memcpy allows a load from any byte address; the neighbour test above keeps
                    // all 8 bytes within the row.
                    std::memcpy(&top, p00, 8);
                    std::memcpy(&bottom, p00 + size_t(img->width) * 4, 8);
                    // The shifts in `mix` find red lowest and the left texel in the low half only
                    // in this byte order.
                    static_assert(std::endian::native == std::endian::little);
                    constexpr uint64_t kAlphas = 0xff000000ff000000ull;
                    if ((top & bottom & kAlphas) == kAlphas) {
                        const uint32_t fx = (fu >> 8) & 0xff, fy = (fv >> 8) & 0xff;
                        const uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy),
                                       w01 = (256 - fx) * fy, w11 = fx * fy;
                        // Adding 32768 rounds to nearest. Levels 100 and 200 at fx = 128, fy = 0
                        // sum to 9830400, giving 150.
                        auto mix = [&](int shift) {
                            return (uint32_t(top >> shift & 0xff) * w00 +
                                    uint32_t(top >> (32 + shift) & 0xff) * w10 +
                                    uint32_t(bottom >> shift & 0xff) * w01 +
                                    uint32_t(bottom >> (32 + shift) & 0xff) * w11 + 32768) >>
                                   16;
                        };
                        // Red moves from the lowest byte of the texel to bits 16 to 23 of the
                        // target. An opaque source hides what was there, so the target is not
                        // read.
                        row[x] = 0xff000000u | (mix(0) << 16) | (mix(8) << 8) | mix(16);
                        continue;
                    }
                    // Four clear texels change nothing; a mix of alphas goes on to the exact path.
                    if (((top | bottom) & kAlphas) == 0) continue;
                }
            }
            float r, g, b, a;
            if (uniform) {
                r = c0.r;
                g = c0.g;
                b = c0.b;
                a = c0.a;
            } else {
                const float l0 = w0 * inv, l1 = w1 * inv, l2 = w2 * inv;
                r = l0 * c0.r + l1 * c1.r + l2 * c2.r;
                g = l0 * c0.g + l1 * c1.g + l2 * c2.g;
                b = l0 * c0.b + l1 * c1.b + l2 * c2.b;
                a = l0 * c0.a + l1 * c1.a + l2 * c2.a;
            }
            if (img) {
                const Texel tx = sample(*img, u, v);
                // A copy must still write clear texels, since they erase what the target held.
                if (tx.a <= 0 && op != Op::COPY) continue;
                if (white) {
                    r = tx.r;
                    g = tx.g;
                    b = tx.b;
                    a = tx.a;
                } else {
                    // The tint scales colour and alpha separately: a tint of 128 on a level of 200
                    // gives about 100.
                    r = r * tx.r / 255;
                    g = g * tx.g / 255;
                    b = b * tx.b / 255;
                    a = a * tx.a / 255;
                }
            }
            if (op == Op::COPY)
                store(row[x], r, g, b, a);
            else
                blend(row[x], r, g, b, a, op == Op::ADD ? BlendMode::ADDITIVE : BlendMode::ALPHA);
        }
    }
}

}  // namespace

// A null image is valid and fills with the vertex colours, while an image without pixels draws
// nothing. One or two leftover vertices are ignored: a count of 7 draws two triangles.
void drawTriangles(Target& target, const Image* image, const Vertex* v, size_t count,
                   BlendMode mode, bool exact) {
    if (image && (!image->rgba || image->width <= 0 || image->height <= 0)) return;
    // Every mode other than ADDITIVE is drawn as normal blending.
    Op op = mode == BlendMode::ADDITIVE ? Op::ADD : Op::ALPHA;
    for (size_t i = 0; i + 2 < count; i += 3)
        drawTriangle(target, image, v[i], v[i + 1], v[i + 2], op, exact);
}

// Overwrites instead of blending, and needs an image. Both integer filters require another Op, so
// copies go through sample() even with `exact` off.
void copyTriangles(Target& target, const Image& image, const Vertex* v, size_t count) {
    if (!image.rgba || image.width <= 0 || image.height <= 0) return;
    for (size_t i = 0; i + 2 < count; i += 3)
        drawTriangle(target, &image, v[i], v[i + 1], v[i + 2], Op::COPY, false);
}

}  // namespace qe::soft
