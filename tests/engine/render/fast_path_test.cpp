// The software target's copies of turned and mirrored quads: the same pixels as the triangle
// rasterizer draws for them, within rounding, and actually used.
#include <cstdlib>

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
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = uint8_t(((x / 3 + y / 5) % 2) * 200);
            const bool corner = (x < 4 || x >= w - 4) && (y < 4 || y >= h - 4);
            p[3] = corner ? 0 : (x + y) % 7 == 0 ? 128 : 255;
        }
    auto* t = new Texture2D();
    t->initWithRGBA(std::move(px), w, h);
    t->autorelease();
    return t;
}

class FastPathTest : public OffscreenTest {};

TEST_F(FastPathTest, TurnedAndMirroredSpritesMatchTheRasterizer) {
    Texture2D* tex = patterned(37, 23);
    struct Case {
        float rotation;
        bool flipX, flipY;
        float scale;
        Vec2 at;
        uint8_t opacity;
    };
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
    EXPECT_EQ(sdl->lastFrameStats().blits, sprites);
    EXPECT_EQ(sdl->lastFrameStats().scaledHits, sprites);
    const std::vector<uint8_t> fast = pixels;

    sdl->setResampledCopies(false);
    draw();
    EXPECT_EQ(sdl->lastFrameStats().blits, 1u);  // turned by 180 and mirrored both ways: upright
    int worst = 0;
    long total = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int d = std::abs(int(pixels[i]) - int(fast[i]));
        worst = std::max(worst, d);
        total += d;
    }
    EXPECT_LE(worst, 6);
    EXPECT_LT(double(total) / double(pixels.size()), 0.05);
}

}  // namespace
}  // namespace qe::test
