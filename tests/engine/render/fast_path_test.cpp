// The software target's copies of turned and mirrored quads: the same pixels as the triangle
// rasterizer draws for them, within rounding, and actually used.
#include <cmath>
#include <cstdlib>

#include "engine/render/SoftRaster.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/render/OffscreenFixture.h"

namespace qe::test {
namespace {

// A picture with detail in both directions and soft, transparent corners, so a wrong turn,
// mirror or half-pixel shift shows.
Texture2D* patterned(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // Red rises from 0 to 255 across the width and green down the height; dividing by `w -
            // 1` and `h - 1` needs both sizes to be at least 2.
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            // Blue alternates between 0 and 200 in blocks 3 wide and 5 high, so exchanged axes
            // show.
            p[2] = uint8_t(((x / 3 + y / 5) % 2) * 200);
            const bool corner = (x < 4 || x >= w - 4) && (y < 4 || y >= h - 4);
            // The 4 by 4 corners are clear; elsewhere each seventh diagonal is half transparent,
            // for example where x + y is 7.
            p[3] = corner ? 0 : (x + y) % 7 == 0 ? 128 : 255;
        }
    auto* t = new Texture2D();
    t->initWithRGBA(std::move(px), w, h);
    t->autorelease();
    return t;
}

class FastPathTest : public OffscreenTest {};

TEST_F(FastPathTest, TurnedAndMirroredSpritesMatchTheRasterizer) {
    // The sides are odd and unequal, so a quarter turn that forgets to swap them cannot match.
    Texture2D* tex = patterned(37, 23);
    struct Case {
        float rotation;
        bool flipX, flipY;
        float scale;
        Vec2 at;
        uint8_t opacity;
    };
    // Only multiples of 90 degrees, including -90 and 450, which must act as 270 and 90. Many
    // positions are fractional, so that edges fall between pixels.
    const Case cases[] = {
        {90, false, false, 1.0f, {40.3f, 60.7f}, 255}, {180, false, false, 1.3f, {110, 60}, 255},
        {270, false, false, 0.7f, {180.6f, 60}, 255},  {-90, true, false, 1.0f, {250, 60.2f}, 255},
        {0, true, false, 1.1f, {320.4f, 60}, 255},     {0, false, true, 0.9f, {390, 60}, 255},
        {90, false, true, 1.6f, {60, 180.5f}, 200},    {180, true, true, 1.0f, {150.25f, 180}, 255},
        {270, true, true, 1.2f, {240, 180}, 120},      {450, false, false, 0.8f, {330, 180}, 255},
    };
    for (const Case& c : cases) {
        auto* s = Sprite::createWithTexture(tex);
        s->setRotation(c.rotation);
        s->setFlippedX(c.flipX);
        s->setFlippedY(c.flipY);
        s->setScale(c.scale);
        s->setPosition(c.at);
        s->setOpacity(c.opacity);
        s->setColor({255, 230, 200});
        scene->addChild(s);
    }
    draw();  // rasterized: a new size
    draw();  // the copies are made
    draw();
    const size_t sprites = std::size(cases);
    // Both counters must equal the ten sprites; otherwise the comparison below could pass with the
    // rasterizer drawing both frames.
    EXPECT_EQ(sdl->lastFrameStats().blits, sprites);
    EXPECT_EQ(sdl->lastFrameStats().scaledHits, sprites);
    // A copy, because the next `draw` overwrites `pixels`.
    const std::vector<uint8_t> fast = pixels;

    sdl->setResampledCopies(false);
    draw();
    // The other nine sprites are not blitted now, so the rasterizer supplies their side of the
    // comparison.
    EXPECT_EQ(sdl->lastFrameStats().blits, 1u);  // turned by 180 and mirrored both ways: upright
    int worst = 0;
    long total = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int d = std::abs(int(pixels[i]) - int(fast[i]));
        worst = std::max(worst, d);
        total += d;
    }
    // Two limits: no channel may be off by more than 6, and the mean over the whole frame, empty
    // background included, stays below 0.05. For 1136 x 640 x 4 bytes that allows a total of about
    // 145,000, so a small error spread over many pixels fails too.
    EXPECT_LE(worst, 6);
    EXPECT_LT(double(total) / double(pixels.size()), 0.05);
}

}  // namespace
}  // namespace qe::test

namespace qe::test {
namespace {

// Pictures turned by any angle, white and blended normally (turned sprites) or tinted and
// added (particles): the integer filters draw what the exact floating-point path draws, within
// rounding, edges and soft parts included.
TEST(TurnedPictures, TheIntegerFiltersMatchTheExactPath) {
    const int w = 41, h = 29;
    std::vector<uint8_t> texels(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &texels[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = uint8_t(((x / 3 + y / 5) % 2) * 200);
            // Only one corner is clear, so the picture differs from itself turned by 180 degrees.
            p[3] = (x < 3 && y < 3) ? 0 : (x + y) % 11 == 0 ? 90 : 255;
        }
    const soft::Image img{texels.data(), w, h};
    const struct {
        BlendMode mode;
        Color4B tint;
    } kinds[] = {{BlendMode::ALPHA, {255, 255, 255, 255}},
                 {BlendMode::ADDITIVE, {255, 255, 255, 255}},
                 {BlendMode::ADDITIVE, {230, 140, 30, 170}}};
    for (const auto& kind : kinds)
        for (float degrees : {3.f, 17.f, 45.f, 128.f, 233.5f, -71.f}) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees, mode " << int(kind.mode)
                                            << ", tint alpha " << int(kind.tint.a));
            // Both buffers start from the same colour, which is not black, so blending with what
            // lies beneath is compared as well.
            std::vector<uint32_t> exact(160 * 160, 0xff204060u), fast = exact;
            const float cs = std::cos(degrees * 3.14159265f / 180),
                        sn = std::sin(degrees * 3.14159265f / 180);
            // Maps the unit square to the picture enlarged 2.2 times, turned about its middle and
            // moved to a fractional centre. It measures 90.2 by 63.8 pixels, about 55 from centre
            // to corner, so it fits the 160 pixel target at every angle.
            auto at = [&](float x, float y) {
                const float sx = (x - 0.5f) * w * 2.2f, sy = (y - 0.5f) * h * 2.2f;
                return Vec2{80.3f + cs * sx - sn * sy, 79.6f + sn * sx + cs * sy};
            };
            const Color4B c = kind.tint;
            // Two triangles sharing a diagonal; each texture coordinate equals the unit corner
            // given to `at`.
            const Vertex quad[6] = {{at(0, 0), c, {0, 0}}, {at(1, 0), c, {1, 0}},
                                    {at(0, 1), c, {0, 1}}, {at(0, 1), c, {0, 1}},
                                    {at(1, 0), c, {1, 0}}, {at(1, 1), c, {1, 1}}};
            for (auto* px : {&exact, &fast}) {
                soft::Target t{px->data(), 160, 160, 160, 0, 0, 160, 160};
                // The last argument picks the path: true for the `exact` buffer, false for `fast`.
                soft::drawTriangles(t, &img, quad, 6, kind.mode, px == &exact);
            }
            int worst = 0, changed = 0;
            for (size_t i = 0; i < exact.size(); ++i) {
                changed += exact[i] != 0xff204060u;
                // Takes the four 8-bit channels of a pixel apart, so a difference in one cannot
                // carry into another.
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((exact[i] >> shift) & 0xff) -
                                                     int((fast[i] >> shift) & 0xff)));
            }
            // Two untouched buffers would agree perfectly; the quad covers about 5,750 pixels,
            // which leaves room for its clear corner.
            EXPECT_GT(changed, 4000);  // the picture was drawn
            EXPECT_LE(worst, 2);
        }
}

}  // namespace
}  // namespace qe::test
