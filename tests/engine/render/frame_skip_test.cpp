// Frames that would show what is on the screen already are skipped, and every kind of change
// (moved, recoloured, another picture, new text, a clip, the window exposed) is drawn.
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/media/Fonts.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ClippingNode.h"
#include "engine/widgets/DrawNode.h"
#include "tests/engine/render/OffscreenFixture.h"

namespace qe::test {
namespace {

class FrameSkipTest : public OffscreenTest {
  protected:
    // Renders once more; true when the frame was drawn (not skipped).
    bool drawn() {
        const uint64_t before = sdl->skippedFrames();
        sdl->render(scene);
        return sdl->skippedFrames() == before;
    }
};

TEST_F(FrameSkipTest, StillFramesAreSkippedAndEveryChangeIsDrawn) {
    installFontRenderer();
    sdl->setSkipUnchangedFrames(true);
    auto* sprite = Sprite::createWithTexture(solidTexture(8, 8, {200, 10, 10, 255}));
    sprite->setPosition(100, 100);
    scene->addChild(sprite);
    auto* label = Label::createWithTTF("12", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12);
    label->setPosition(200, 100);
    scene->addChild(label);
    auto* stencil = DrawNode::create();
    stencil->drawPolygon({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, Color4F{1, 1, 1, 1}, 0,
                         Color4F{});
    auto* clip = ClippingNode::create(stencil);
    clip->setPosition(300, 100);
    clip->addChild(Sprite::createWithTexture(solidTexture(8, 8, {10, 200, 10, 255})));
    scene->addChild(clip);

    EXPECT_TRUE(drawn());
    EXPECT_FALSE(drawn());
    EXPECT_FALSE(drawn());

    Texture2D* other = solidTexture(8, 8, {10, 10, 200, 255});
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"moved", [&] { sprite->setPosition(100.5f, 100); }},
        {"turned", [&] { sprite->setRotation(90); }},
        {"faded", [&] { sprite->setOpacity(128); }},
        {"tinted",
         [&] {
             sprite->setColor({255, 0, 255});
         }},
        {"another picture of the same size", [&] { sprite->setTexture(other); }},
        {"hidden", [&] { sprite->setVisible(false); }},
        {"new text", [&] { label->setString("13"); }},
        {"the clip moved", [&] { stencil->setPosition(2, 0); }},
        {"a child added", [&] { scene->addChild(Sprite::createWithTexture(other)); }},
        {"exposed", [&] { sdl->invalidate(); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_TRUE(drawn()) << what;
        EXPECT_FALSE(drawn()) << what << ", then still";
    }
    // What a skipped frame leaves on the target is the last drawn frame.
    draw();
    EXPECT_EQ(atWorld({300, 100}).g, 200);
}

// A frame in which a few things changed draws only their region again, and looks like the
// same frame drawn whole.
TEST_F(FrameSkipTest, APartialFrameLooksLikeTheWholeFrame) {
    installFontRenderer();
    sdl->setSkipUnchangedFrames(true);
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 12; ++i) {
        auto* s = Sprite::createWithTexture(
            solidTexture(6, 6, {uint8_t(20 * i), 200, uint8_t(255 - 20 * i), 200}));
        s->setPosition(30.f + 35.f * i, 60.f + 7.f * (i % 3));
        s->setScale(2.5f);
        s->setRotation(i % 4 == 0 ? 90.f : 17.f * i);
        scene->addChild(s, i % 3);
        sprites.push_back(s);
    }
    auto* label =
        Label::createWithTTF("Score 10", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12);
    label->setPosition(240, 200);
    scene->addChild(label, 5);
    draw();
    draw();  // the resampled copies are made
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"one sprite moved over others", [&] { sprites[4]->setPosition(170, 64); }},
        {"one turned", [&] { sprites[7]->setRotation(33); }},
        {"one faded", [&] { sprites[2]->setOpacity(90); }},
        {"the text changed", [&] { label->setString("Score 11"); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        const uint64_t partialBefore = sdl->partialFrames();
        draw();
        EXPECT_EQ(sdl->partialFrames(), partialBefore + 1) << what;
        const std::vector<uint8_t> partial = pixels;
        sdl->invalidate();
        draw();
        EXPECT_EQ(sdl->partialFrames(), partialBefore + 1) << what;
        int worst = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            worst = std::max(worst, std::abs(int(pixels[i]) - int(partial[i])));
        // A quad at a new size is rasterized once before its resampled copy is drawn.
        EXPECT_LE(worst, 3) << what;
    }
}

}  // namespace
}  // namespace qe::test
