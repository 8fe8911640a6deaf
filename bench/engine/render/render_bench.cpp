// Frame cost of the renderers: the offscreen one at the default window size, and the window
// (run under Xvfb when there is no display: xvfb-run -s "-screen 0 1280x720x24" render_bench).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "engine/director/Director.h"
#include "engine/media/Fonts.h"
#include "engine/platform/Window.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ClippingNode.h"
#include "engine/widgets/DrawNode.h"

namespace qe {
namespace {

// Makes an n by n RGBA picture whose colour depends only on the seed. It comes from a plain new,
// so the caller holds the first reference and has to release it.
Texture2D* picture(int n, uint32_t seed) {
    std::vector<uint8_t> px(size_t(n) * size_t(n) * 4);
    std::minstd_rand rng(seed);
    uint8_t r = uint8_t(rng()), g = uint8_t(rng()), b = uint8_t(rng());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(n) + size_t(x)) * 4];
            // The distance from the centre in units of the radius. For n = 64 the centre pixel
            // (32, 32) gives 0 and is opaque; the corner (0, 0) gives about 1.41 and is
            // transparent. Green fades with it, to 70 percent at the rim.
            float d = std::hypot(x - n / 2.f, y - n / 2.f) / (n / 2.f);
            p[0] = r;
            p[1] = uint8_t(g * (1 - 0.3f * d));
            p[2] = b;
            p[3] = d < 1 ? 255 : 0;  // round cards with transparent corners
        }
    auto* t = new Texture2D();
    t->initWithRGBA(std::move(px), n, n);
    return t;
}

// Builds the same kind of scene for the offscreen and the window benchmark. The enum values double
// as benchmark arguments: 0, 1 and 2.
struct Content {
    enum Kind { PLAIN, ROTATED, CLIPPED };
    // 300 sprites and 50 labels spread over the design area; 20 of the sprites round-clipped
    // photos for CLIPPED.
    static Scene* build(Kind kind) {
        Director& d = Director::getInstance();
        d.reset();
        d.setFrameSize(1136, 640);
        d.setDesignResolutionSize(480, 320, ResolutionPolicy::NO_BORDER);
        d.setContentScaleFactor(2);
        installFontRenderer();
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create({40, 25, 15, 255}), -1);
        // Kept between calls, so the pictures are generated once and later scenes reuse them.
        static std::vector<RefPtr<Texture2D>> textures;
        if (textures.empty())
            for (uint32_t i = 0; i < 8; ++i) {
                // Seeds start at 1 because minstd_rand turns a seed of 0 into 1, which would make
                // the first two pictures alike.
                textures.emplace_back(picture(64, i + 1));
                // Gives up the reference from new, which leaves the texture to the RefPtr in the
                // list.
                textures.back()->release();
            }
        // A fixed seed gives the same scene on every run. CLIPPED draws the same numbers as PLAIN
        // and so has the same positions; ROTATED draws an angle for each sprite as well, which
        // shifts the positions from the second sprite on.
        std::minstd_rand rng(42);
        std::uniform_real_distribution<float> x(0, 480), y(0, 320), angle(0, 360);
        for (int i = 0; i < 300; ++i) {
            Sprite* s = Sprite::createWithTexture(textures[size_t(i) % textures.size()].get());
            s->setPosition(x(rng), y(rng));
            if (kind == ROTATED) s->setRotation(angle(rng));
            if (kind == CLIPPED && i < 20) {
                std::vector<Vec2> circle;
                // One point per degree on a circle of radius 12; the factor turns degrees into
                // radians.
                for (int deg = 0; deg < 360; ++deg)
                    circle.push_back(
                        {12 * std::cos(deg * 0.0174533f), 12 * std::sin(deg * 0.0174533f)});
                auto* stencil = DrawNode::create();
                stencil->drawPolygon(circle, Color4F{1, 1, 1, 1}, 0, Color4F{});
                auto* clip = ClippingNode::create(stencil);
                // The clip node takes over the sprite's place and the sprite moves to the clip's
                // origin, so it shows at the same spot, now inside the circle. The position must
                // be read before it is zeroed.
                clip->setPosition(s->getPosition());
                s->setPosition(0, 0);
                clip->addChild(s);
                scene->addChild(clip);
            } else {
                scene->addChild(s);
            }
        }
        for (int i = 0; i < 50; ++i) {
            // Each label has a text of its own, such as "Player 3  300 XP", so no two can share
            // one raster of the whole text.
            Label* l = Label::createWithTTF(
                "Player " + std::to_string(i) + "  " + std::to_string(100 * i) + " XP",
                "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 12);
            l->setPosition(x(rng), y(rng));
            l->setColor({255, 192, 40});
            scene->addChild(l);
        }
        d.runWithScene(scene);
        return scene;
    }
};

void BM_OffscreenFrame(benchmark::State& state) {
    Scene* scene = Content::build(static_cast<Content::Kind>(state.range(0)));
    auto r = makeOffscreenRenderer(1136, 640);
    // The statistics are read through SdlRenderer, so the cast relies on the factory making that
    // type.
    auto* sdl = static_cast<SdlRenderer*>(r.get());
    sdl->render(scene);  // text rasters and textures made once
    for (auto _ : state) sdl->render(scene);
    // These are the counts of the last frame, not a sum over the iterations.
    state.counters["triangles"] = double(sdl->lastFrameStats().triangles);
    state.counters["blits"] = double(sdl->lastFrameStats().blits);
    // The scene goes before the renderer that drew it. This benchmark never calls mainLoop(), so
    // it drains the autorelease pool itself.
    Director::getInstance().reset();
    r.reset();
    AutoreleasePool::current().drain();
}
BENCHMARK(BM_OffscreenFrame)
    ->ArgName("kind")
    ->Arg(Content::PLAIN)
    ->Arg(Content::ROTATED)
    ->Arg(Content::CLIPPED)
    ->Unit(benchmark::kMillisecond);

// A whole window frame (events, update, draw, present), without the loop's pacing.
void BM_WindowFrame(benchmark::State& state) {
    // Without a display the benchmark reports an error and returns before it builds a scene.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    Content::build(Content::PLAIN);
    WindowOptions o;
    o.forceSoftware = state.range(0) == 1;
    o.vsync = false;  // the cost of a frame, not the wait for the display
    WindowHost host(o);
    if (!host.isOpen()) {
        state.SkipWithError(host.error().c_str());
        return;
    }
    // One frame runs before the timing, so work done only once is not counted.
    host.pumpEvents();
    host.frame(1.0 / 60);
    host.renderer()->setSkipUnchangedFrames(false);  // the scene stands still: draw anyway
    for (auto _ : state) {
        host.pumpEvents();
        host.frame(1.0 / 60);
    }
    // The argument 0 only leaves acceleration allowed, so the label records what the window really
    // got.
    state.SetLabel(host.isAccelerated() ? "accelerated" : "software");
    Director::getInstance().reset();
}
BENCHMARK(BM_WindowFrame)->ArgName("software")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qe
