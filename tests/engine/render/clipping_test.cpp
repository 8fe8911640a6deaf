// Clipping nodes drawn by the offscreen renderer, checked pixel by pixel.
#include <cmath>

#include "engine/scene/Sprite.h"
#include "engine/widgets/ClippingNode.h"
#include "engine/widgets/DrawNode.h"
#include "tests/engine/render/OffscreenFixture.h"

namespace qe::test {
namespace {

constexpr float kPi = 3.14159265f;
const Vec2 kCentre{240, 160};
constexpr float kRadius = 40;  // points

// The stencil of the round player photos: a white polygon, one point per degree.
DrawNode* circleStencil(Vec2 centre, float radius) {
    std::vector<Vec2> pts;
    for (int deg = 0; deg < 360; ++deg) {
        float a = deg * kPi / 180;
        pts.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    DrawNode* d = DrawNode::create();
    d->drawPolygon(pts, Color4F{1, 1, 1, 1}, 0, Color4F{1, 1, 1, 1});
    return d;
}

class ClippingTest : public OffscreenTest {
  protected:
    // A red photo larger than the circle, inside a clipping node with the circle stencil.
    ClippingNode* addClippedPhoto(bool inverted) {
        auto* clip = ClippingNode::create(circleStencil(kCentre, kRadius));
        clip->setInverted(inverted);
        auto* photo = Sprite::createWithTexture(solidTexture(64, 64, {220, 30, 30, 255}));
        photo->setScale(200.f / 64);
        photo->setPosition(kCentre);
        clip->addChild(photo, 10);
        scene->addChild(clip, 1);
        return clip;
    }

    // Along a ray from the circle's centre, the distance in pixels of the first pixel centre
    // where the red has faded below half.
    float edgeRadiusPx(float angleDeg) const {
        Vec2 c = sdl->worldToPixel(kCentre);
        float a = angleDeg * kPi / 180;
        for (float r = 0; r < 200; r += 0.25f) {
            int x = int(std::floor(c.x + r * std::cos(a))),
                y = int(std::floor(c.y - r * std::sin(a)));
            if (at(x, y).r < 110) return Vec2(x + 0.5f, y + 0.5f).distance(c);
        }
        return -1;
    }
};

TEST_F(ClippingTest, CircleStencilGivesARoundPhotoWithASmoothRim) {
    addClippedPhoto(false);
    draw();
    const float expected = kRadius * sdl->pixelsPerPoint();  // 94.7 pixels
    float smallest = 1e9f, largest = 0;
    for (int deg = 0; deg < 360; deg += 5) {
        float r = edgeRadiusPx(float(deg));
        smallest = std::min(smallest, r);
        largest = std::max(largest, r);
    }
    EXPECT_NEAR(smallest, expected, 1.f);
    EXPECT_NEAR(largest, expected, 1.f);

    // Well inside: the photo; well outside: the black background.
    Vec2 c = sdl->worldToPixel(kCentre);
    Rgba inside = at(int(c.x + expected - 3), int(c.y));
    Rgba outside = at(int(c.x + expected + 3), int(c.y));
    EXPECT_EQ(inside.r, 220);
    EXPECT_EQ(inside.g, 30);
    EXPECT_EQ(outside.r, 0);
    EXPECT_EQ(outside.g, 0);

    // The rim is blended: pixels between the two, on every side.
    int blended = 0;
    for (int deg = 0; deg < 360; deg += 15) {
        float a = deg * kPi / 180;
        for (float r = expected - 2; r <= expected + 2; r += 1) {
            Rgba p = at(int(std::lround(c.x + r * std::cos(a))),
                        int(std::lround(c.y - r * std::sin(a))));
            if (p.r > 20 && p.r < 200) {
                ++blended;
                break;
            }
        }
    }
    EXPECT_GE(blended, 20);  // of 24 rays
}

TEST_F(ClippingTest, InvertedStencilKeepsTheOutside) {
    addClippedPhoto(true);
    draw();
    EXPECT_EQ(atWorld(kCentre).r, 0);
    EXPECT_EQ(atWorld({kCentre.x + 30, kCentre.y}).r, 0);
    EXPECT_EQ(atWorld({kCentre.x + 50, kCentre.y}).r, 220);
    EXPECT_EQ(atWorld({kCentre.x, kCentre.y - 60}).r, 220);
    // Beyond the photo itself nothing is drawn.
    EXPECT_EQ(atWorld({kCentre.x + 120, kCentre.y}).r, 0);
}

TEST_F(ClippingTest, MissingOrHiddenStencil) {
    struct Case {
        bool inverted, hideStencil, removeStencil;
        int expectedRed;
    } cases[] = {
        {false, false, true, 0},   // no stencil: nothing is inside
        {true, false, true, 220},  // inverted without a stencil: everything is outside
        {false, true, false, 0},   // a hidden stencil has no shape
        {true, true, false, 220},
    };
    for (const Case& c : cases) {
        scene->removeAllChildren();
        ClippingNode* clip = addClippedPhoto(c.inverted);
        if (c.removeStencil) clip->setStencil(nullptr);
        if (c.hideStencil) clip->getStencil()->setVisible(false);
        draw();
        EXPECT_EQ(atWorld(kCentre).r, c.expectedRed) << "inverted " << c.inverted;
    }
}

TEST_F(ClippingTest, NestedClipsIntersect) {
    // A circle inside a clip to the left half of the screen.
    auto* half = DrawNode::create();
    half->drawSolidRect({0, 0}, {240, 320}, Color4F{1, 1, 1, 1});
    auto* outer = ClippingNode::create(half);
    scene->addChild(outer);
    auto* inner = ClippingNode::create(circleStencil(kCentre, kRadius));
    outer->addChild(inner);
    auto* photo = Sprite::createWithTexture(solidTexture(8, 8, {0, 200, 0, 255}));
    photo->setScale(40);
    photo->setPosition(kCentre);
    inner->addChild(photo);
    draw();
    EXPECT_EQ(atWorld({kCentre.x - 20, kCentre.y}).g, 200);
    EXPECT_EQ(atWorld({kCentre.x + 20, kCentre.y}).g, 0);  // in the circle but right of the half
    EXPECT_EQ(atWorld({kCentre.x - 60, kCentre.y}).g, 0);  // left but outside the circle
}

TEST_F(ClippingTest, AlphaThresholdDropsFaintShapes) {
    struct Case {
        float fillAlpha, threshold;
        bool drawn;
    } cases[] = {{0.3f, 1.f, true}, {0.3f, 0.5f, false}, {0.8f, 0.5f, true}};
    for (const Case& c : cases) {
        scene->removeAllChildren();
        auto* stencil = DrawNode::create();
        stencil->drawSolidRect({200, 120}, {280, 200}, Color4F{1, 1, 1, c.fillAlpha});
        auto* clip = ClippingNode::create(stencil);
        clip->setAlphaThreshold(c.threshold);
        auto* photo = Sprite::createWithTexture(solidTexture(8, 8, {0, 0, 210, 255}));
        photo->setScale(30);
        photo->setPosition(kCentre);
        clip->addChild(photo);
        scene->addChild(clip);
        draw();
        EXPECT_EQ(atWorld(kCentre).b, c.drawn ? 210 : 0)
            << "alpha " << c.fillAlpha << " threshold " << c.threshold;
    }
}

TEST_F(ClippingTest, StencilFollowsTheClippingNodesTransform) {
    ClippingNode* clip = addClippedPhoto(false);
    clip->setPosition(100, 0);  // the stencil and the photo move together
    draw();
    EXPECT_EQ(atWorld({kCentre.x + 100, kCentre.y}).r, 220);
    EXPECT_EQ(atWorld(kCentre).r, 0);
}

}  // namespace
}  // namespace qe::test
