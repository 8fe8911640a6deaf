#pragma once
// A running scene drawn by the offscreen renderer, and pixel access to the frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/media/Texture.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Scene.h"

namespace qe::test {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

class OffscreenTest : public ::testing::Test {
  protected:
    // Frame of the default window with the game's design resolution: 2.3667 pixels a point.
    static constexpr int kWidth = 1136, kHeight = 640;

    void SetUp() override {
        Director& d = Director::getInstance();
        d.reset();
        d.setFrameSize(kWidth, kHeight);
        d.setDesignResolutionSize(480, 320, ResolutionPolicy::NO_BORDER);
        d.setContentScaleFactor(1);
        scene = Scene::create();
        d.runWithScene(scene);
        renderer = makeOffscreenRenderer(kWidth, kHeight);
        ASSERT_NE(renderer, nullptr);
        sdl = dynamic_cast<SdlRenderer*>(renderer.get());
        ASSERT_NE(sdl, nullptr);
    }

    void TearDown() override {
        Director::getInstance().reset();
        renderer.reset();
        AutoreleasePool::current().drain();
    }

    void draw() {
        sdl->render(scene);
        int w = 0, h = 0;
        ASSERT_TRUE(sdl->capturePixels(pixels, w, h));
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
    }

    // Pixel (x right, y down) of the last frame.
    Rgba at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixel under a world point.
    Rgba atWorld(Vec2 world) const {
        Vec2 px = sdl->worldToPixel(world);
        return at(int(px.x), int(px.y));
    }

    // A texture of one colour.
    static Texture2D* solidTexture(int w, int h, Color4B c) {
        std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = c.r;
            px[i + 1] = c.g;
            px[i + 2] = c.b;
            px[i + 3] = c.a;
        }
        auto* t = new Texture2D();
        t->initWithRGBA(std::move(px), w, h);
        t->autorelease();
        return t;
    }

    Scene* scene = nullptr;
    std::unique_ptr<Renderer> renderer;
    SdlRenderer* sdl = nullptr;
    std::vector<uint8_t> pixels;
};

}  // namespace qe::test
