/*
 * These are plain values that are copied freely and own nothing. Rect is a Vec2 corner plus a
 * Size, and its edge getters feed the point, overlap and union tests. Affine maps single points,
 * and applyToRect extends that to rectangles. Two cases without a real answer get a neutral one
 * instead of a division by zero: normalizing a zero vector and inverting a singular transform.
 */
#pragma once
// Geometry and colour value types shared by every engine module.
#include <cmath>
#include <cstdint>
#include <limits>

namespace qe {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float ax, float ay) : x(ax), y(ay) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Compares the floats exactly, with no tolerance, so computed positions that differ by
    // rounding are unequal.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    // Skips the square root, which is enough for comparing distances as long as the other side is
    // squared too.
    float lengthSquared() const { return x * x + y * y; }
    float distance(Vec2 o) const { return (*this - o).length(); }
    float distanceSquared(Vec2 o) const { return (*this - o).lengthSquared(); }
    float dot(Vec2 o) const { return x * o.x + y * o.y; }
    // Positive when `o` lies counterclockwise of this vector with y pointing up; angleTo takes its
    // sign from this.
    float cross(Vec2 o) const { return x * o.y - y * o.x; }
    Vec2 normalized() const {
        float l = length();
        // A zero vector stays zero, so callers get no NaN.
        return l > 0 ? Vec2{x / l, y / l} : Vec2{};
    }
    // Signed angle in radians from this vector to `o` (0 when below float epsilon).
    float angleTo(Vec2 o) const {
        // From (1, 0) to (0, 1) the cross product is 1 and the dot product 0, giving +pi/2;
        // swapping the two gives -pi/2. A zero vector on either side makes both products 0 and the
        // angle 0.
        Vec2 a = normalized(), b = o.normalized();
        float ang = std::atan2(a.cross(b), a.dot(b));
        return std::fabs(ang) < std::numeric_limits<float>::epsilon() ? 0.f : ang;
    }
    // `t` is not clamped: 0 gives a, 1 gives b, and values outside that range extend past the
    // ends.
    static Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }
    float getMidX() const { return origin.x + size.width / 2; }
    float getMidY() const { return origin.y + size.height / 2; }
    // Edges count as inside.
    bool containsPoint(Vec2 p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    bool intersects(const Rect& o) const {
        // Tests for a gap on each axis and negates it, so rectangles that merely share an edge do
        // intersect.
        return !(getMaxX() < o.getMinX() || o.getMaxX() < getMinX() || getMaxY() < o.getMinY() ||
                 o.getMaxY() < getMinY());
    }
    Rect unionWith(const Rect& o) const;
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;
    // Declared here and defined in Types.cpp, because Color3B is still incomplete at this point.
    static const Color3B WHITE, BLACK, GRAY, RED, GREEN, BLUE, YELLOW, ORANGE;
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    // The defaults form the identity, which inverted() relies on when it returns {}.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine operator*(const Affine& o) const;  // this after o
    Affine inverted() const;
    static Affine translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
};

Rect applyToRect(const Affine& t, const Rect& r);

}  // namespace qe
