/*
 * Gives each widget test a freshly reset director running an empty scene, and helpers to act on
 * it. Gestures are built by drag, which passes one touch through send for every phase; tap is a
 * drag without moves. Time stands still unless a test calls frames, so animated results need it
 * before they are checked. Positions are in design points.
 */
#pragma once
// A running scene and touches sent through the real dispatch.
#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "engine/media/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace qe::test {

class WidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Director& d = Director::getInstance();
        d.reset();
        d.setFrameSize(1136, 640);
        d.setDesignResolutionSize(480, 320, ResolutionPolicy::NO_BORDER);
        d.setContentScaleFactor(1);
        scene = Scene::create();
        d.runWithScene(scene);
    }
    void TearDown() override { Director::getInstance().reset(); }

    static void send(EventTouch::EventCode code, Touch* t) {
        EventTouch ev(code, {t});
        Director::getInstance().getEventDispatcher().dispatchTouchEvent(ev);
    }
    // A finger put down at `from`, moved to `to` in `steps` moves, and lifted.
    static void drag(Vec2 from, Vec2 to, int steps = 4) {
        // One touch object serves the whole gesture, and the reference made here is given back
        // after the lift.
        auto* t = new Touch(0, from);
        send(EventTouch::EventCode::BEGAN, t);
        for (int i = 1; i <= steps; ++i) {
            // The last move lands exactly on the target: 4 steps from 0 to 100 give 25, 50, 75 and
            // 100. With 0 steps the loop is skipped, so nothing is divided by zero.
            t->moveTo(Vec2::lerp(from, to, float(i) / float(steps)));
            send(EventTouch::EventCode::MOVED, t);
        }
        send(EventTouch::EventCode::ENDED, t);
        t->release();
    }
    static void tap(Vec2 p) { drag(p, p, 0); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance().mainLoop(1.0 / 60);
    }
    static Sprite* solid(float w, float h, Color4B c) {
        std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = c.r;
            px[i + 1] = c.g;
            px[i + 2] = c.b;
            px[i + 3] = c.a;
        }
        auto* t = new Texture2D();
        t->initWithRGBA(std::move(px), int(w), int(h));
        Sprite* s = Sprite::createWithTexture(t);
        // Gives up the reference from new, leaving the texture to the sprite.
        t->release();
        return s;
    }

    Scene* scene = nullptr;
};

}  // namespace qe::test
