// The offscreen renderer: screenshots, and nodes drawn with their transform and colours.
#include <SDL_image.h>
#include <unistd.h>

#include <filesystem>

#include "engine/actions/Action.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/DrawNode.h"
#include "tests/engine/render/OffscreenFixture.h"

namespace qe::test {
namespace {

// Checks work by drawing and reading pixels back: at() takes screen pixels with y counted down
// from the top, atWorld() takes a point in the scene's own coordinates, the ones used for node
// positions.
class RendererTest : public OffscreenTest {
  protected:
    // A sprite of a solid colour, `w` x `h` points.
    Sprite* solid(float w, float h, Color4B c) {
        // The texture is always 8 x 8 and the scale gives the size: 40 x 20 points means scales of
        // 5 and 2.5. A test that sets its own scale on the result therefore replaces the size as
        // well.
        auto* s = Sprite::createWithTexture(solidTexture(8, 8, c));
        s->setScale(w / 8, h / 8);
        return s;
    }
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's file.
    std::string tempPath(const char* name) {
        return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name))
            .string();
    }
};

TEST_F(RendererTest, ScreenshotIsAPngOfTheScreenSize) {
    struct Case {
        int w, h;
    } cases[] = {{1136, 640}, {1024, 768}, {960, 640}, {320, 200}};
    for (const Case& c : cases) {
        // The frame size is set before the renderer of the same size is made, so the layer is laid
        // out for this case's screen and not the previous one's.
        Director::getInstance().setFrameSize(float(c.w), float(c.h));
        auto r = makeOffscreenRenderer(c.w, c.h);
        ASSERT_NE(r, nullptr);
        scene->addChild(LayerColor::create({10, 200, 30, 255}));
        r->render(scene);
        std::string path = tempPath("shot.png");
        std::string error;
        ASSERT_TRUE(r->saveScreenshot(path, error)) << error;
        int w = 0, h = 0;
        ASSERT_TRUE(readPngSize(path, w, h));
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        SDL_Surface* png = IMG_Load(path.c_str());
        ASSERT_NE(png, nullptr);
        // The loaded PNG may have another pixel layout. ABGR8888 puts the bytes in memory as R, G,
        // B, A on a little-endian machine, which is the order p[0] to p[2] rely on.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ABGR8888, 0);
        // The centre pixel: rows are stepped by pitch, which can be larger than four bytes times
        // the width.
        const uint8_t* p =
            static_cast<uint8_t*>(rgba->pixels) + (c.h / 2) * rgba->pitch + (c.w / 2) * 4;
        EXPECT_EQ(p[0], 10);
        EXPECT_EQ(p[1], 200);
        EXPECT_EQ(p[2], 30);
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(png);
        std::filesystem::remove(path);
        // Each case adds its own layer, so the scene is emptied before the next size.
        scene->removeAllChildren();
    }
}

TEST_F(RendererTest, ScreenshotToAnUnwritablePlaceSaysWhy) {
    // A frame is drawn first, so that the path is what makes saving fail and not a missing
    // picture.
    draw();
    std::string error;
    EXPECT_FALSE(sdl->saveScreenshot("/nonexistent-dir/shot.png", error));
    EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos);
}

TEST_F(RendererTest, DesignResolutionCoversTheFrame) {
    // No border: the 480 x 320 design area is scaled to cover 1136 x 640, cropping top and bottom.
    auto* corner = solid(20, 20, {255, 0, 0, 255});
    // Covering takes the larger of 1136/480 = 2.37 and 640/320 = 2. At 2.37 only about 270 of the
    // 320 points fit in height, so the visible area starts about 25 points up.
    Vec2 origin = Director::getInstance().getVisibleOrigin();
    corner->setAnchorPoint({0, 0});
    corner->setPosition(origin);
    scene->addChild(corner);
    draw();
    EXPECT_EQ(at(2, kHeight - 3).r, 255);  // bottom-left pixel of the screen
    // The 20 point square is about 47 pixels wide on the screen, so 60 pixels in from both edges
    // is already outside it.
    EXPECT_EQ(at(60, kHeight - 60).r, 0);
}

TEST_F(RendererTest, AnchorScaleRotationAndZOrder) {
    auto* red = solid(40, 20, {255, 0, 0, 255});
    red->setAnchorPoint({0, 0});
    red->setPosition(100, 100);
    auto* green = solid(40, 20, {0, 255, 0, 255});
    green->setPosition(120, 110);  // centred anchor: covers 100..140 x 100..120
    green->setRotation(90);        // now 20 wide and 40 tall: 110..130 x 90..130
    // Green is added first but with the higher z, so insertion order alone would put red on top
    // and fail the checks below.
    scene->addChild(green, 2);
    scene->addChild(red, 1);
    draw();
    EXPECT_EQ(atWorld({105, 105}).r, 255);  // red only
    EXPECT_EQ(atWorld({120, 110}).g, 255);  // both: the higher z on top
    EXPECT_EQ(atWorld({120, 110}).r, 0);
    EXPECT_EQ(atWorld({120, 125}).g, 255);  // green's rotated extent
    // Unrotated, green would cover 100..140 across and hide red here.
    EXPECT_EQ(atWorld({135, 110}).r, 255);  // outside green once rotated
    scene->reorderChild(red, 3);
    draw();
    EXPECT_EQ(atWorld({120, 110}).r, 255);
}

TEST_F(RendererTest, OpacityAndColourCascade) {
    scene->addChild(LayerColor::create({0, 0, 255, 255}), -1);
    auto* parent = Node::create();
    parent->setCascadeColorEnabled(true);
    parent->setColor({255, 128, 255});
    // Only colour cascading is switched on above; the half blend expected below also needs the
    // parent's opacity to reach the child.
    parent->setOpacity(128);
    auto* white = solid(40, 40, {255, 255, 255, 255});
    white->setPosition(240, 160);
    parent->addChild(white);
    scene->addChild(parent);
    draw();
    Rgba p = atWorld({240, 160});
    // Tinted (255, 128, 255) at half opacity over blue.
    EXPECT_NEAR(p.r, 128, 2);
    // Green is 128 from the tint at 128/255 opacity, about 64, over a blue layer that has none.
    // Blue stays 255 because both layers are full blue. The tolerance of 2 allows for rounding.
    EXPECT_NEAR(p.g, 64, 2);
    EXPECT_NEAR(p.b, 255, 2);
}

TEST_F(RendererTest, OrbitTurnsAboutTheVerticalAxis) {
    // Left half red, right half green.
    std::vector<uint8_t> px(16 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &px[(size_t(y) * 16 + size_t(x)) * 4];
            p[0] = x < 8 ? 255 : 0;
            p[1] = x < 8 ? 0 : 255;
            p[3] = 255;
        }
    auto* tex = new Texture2D();
    tex->initWithRGBA(px, 16, 8);
    // Gives up the reference that new returned, so the test must not delete the texture.
    tex->autorelease();
    auto* card = Sprite::createWithTexture(tex);
    card->setScale(5);  // 80 x 40 points around (240, 160)
    card->setPosition(240, 160);
    scene->addChild(card);
    // The width follows the cosine of the angle: at 60 degrees the 80 points shrink to 40,
    // covering 220..260, so x = 225 is still red and x = 210 is empty.
    struct Case {
        float angle;
        int leftRed, leftGreen;  // at 15 points left of the centre
        bool drawnAt30;          // 30 points left of the centre
    } cases[] = {
        {0, 255, 0, true},
        {60, 255, 0, false},  // half as wide
        {90, 0, 0, false},    // edge on
        {180, 0, 255, true},  // the far side: mirrored
    };
    for (const Case& c : cases) {
        card->setOrbitAngle(c.angle);
        draw();
        Rgba left = atWorld({225, 160});
        EXPECT_EQ(left.r, c.leftRed) << c.angle;
        EXPECT_EQ(left.g, c.leftGreen) << c.angle;
        Rgba far = atWorld({210, 160});
        EXPECT_EQ(far.r + far.g > 0, c.drawnAt30) << c.angle;
    }
}

TEST_F(RendererTest, FrameAnimationShowsEachFrame) {
    Director& d = Director::getInstance();
    // mainLoop draws through the Director's renderer, which has to be the one capturePixels reads
    // from below.
    d.setRenderer(sdl);
    Texture2D* a = solidTexture(8, 8, {255, 0, 0, 255});
    Texture2D* b = solidTexture(8, 8, {0, 0, 255, 255});
    auto* s = Sprite::createWithTexture(a);
    s->setScale(5);
    s->setPosition(240, 160);
    scene->addChild(s);
    auto* anim =
        Animation::createWithSpriteFrames({SpriteFrame::createWithTexture(a, {0, 0, 8, 8}),
                                           SpriteFrame::createWithTexture(b, {0, 0, 8, 8})},
                                          0.1f);
    s->runAction(RepeatForever::create(Animate::create(anim)));
    std::vector<int> reds;
    // 24 frames are 0.4 s, about four animation frames.
    for (int frame = 0; frame < 24; ++frame) {
        d.mainLoop(1.0 / 60);
        int w, h;
        ASSERT_TRUE(sdl->capturePixels(pixels, w, h));
        reds.push_back(atWorld({240, 160}).r);
    }
    d.setRenderer(nullptr);
    // 0.1 s a frame at 60 frames a second: runs of six drawn frames, alternating.
    std::vector<int> runs{1};
    // Run lengths of equal red values: 255, 255, 0 gives runs of 2 and 1.
    for (size_t i = 1; i < reds.size(); ++i) {
        if (reds[i] == reds[i - 1])
            ++runs.back();
        else
            runs.push_back(1);
    }
    ASSERT_GE(runs.size(), 4u);
    // The first and last runs may be cut short by the start and end of the recording, so only the
    // inner ones are measured. Four runs or more leave at least two to check; one frame either way
    // allows for rounding in the summed time.
    for (size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_NEAR(runs[i], 6, 1) << "run " << i;
    EXPECT_TRUE(std::all_of(reds.begin(), reds.end(), [](int r) { return r == 0 || r == 255; }));
}

TEST_F(RendererTest, DrawNodeShapes) {
    auto* d = DrawNode::create();
    d->drawSolidRect({100, 100}, {140, 130}, Color4F{1, 0, 0, 1});
    d->drawDot({300, 200}, 15, Color4F{0, 1, 0, 1});
    d->drawSegment({50, 250}, {150, 250}, 4, Color4F{0, 0, 1, 1});
    // A concave L.
    std::vector<Vec2> l{{300, 50}, {360, 50}, {360, 65}, {315, 65}, {315, 110}, {300, 110}};
    d->drawPolygon(l, Color4F{1, 1, 0, 1}, 2, Color4F{1, 1, 1, 1});
    scene->addChild(d);
    draw();
    EXPECT_EQ(atWorld({120, 115}).r, 255);
    EXPECT_EQ(atWorld({145, 115}).r, 0);
    EXPECT_EQ(atWorld({300, 200}).g, 255);
    EXPECT_EQ(atWorld({300, 212}).g, 255);
    // 12 points off on both axes is about 17 from the centre: inside the dot's bounding square but
    // beyond its radius of 15, so a square would fail here.
    EXPECT_EQ(atWorld({312, 212}).g, 0);  // outside the dot's radius
    EXPECT_EQ(atWorld({100, 250}).b, 255);
    EXPECT_EQ(atWorld({100, 256}).b, 0);
    EXPECT_EQ(atWorld({307, 80}).g, 255);  // in the L (yellow)
    EXPECT_EQ(atWorld({340, 90}).r, 0);    // in the L's notch
    Rgba border = atWorld({300, 80});      // on the outline: the white border
    // The yellow fill has no blue, so blue can only come from the border.
    EXPECT_EQ(border.b, 255);
}

TEST_F(RendererTest, TexturesOutliveTheRendererThatDrewThem) {
    // The test holds its own reference, because the texture is inspected after its renderer is
    // gone.
    RefPtr<Texture2D> tex(solidTexture(4, 4, {1, 2, 3, 255}));
    auto* s = Sprite::createWithTexture(tex.get());
    scene->addChild(s);
    draw();
    EXPECT_NE(tex->rendererHandle, nullptr);
    EXPECT_EQ(tex->rendererOwner, sdl);
    // Destroying the renderer has to clear the handle in textures that are still alive, or the
    // next renderer would find one that belongs to its predecessor. From here until it is assigned
    // again, sdl points at a destroyed object.
    renderer.reset();
    EXPECT_EQ(tex->rendererHandle, nullptr);
    // Another renderer attaches its own.
    renderer = makeOffscreenRenderer(kWidth, kHeight);
    sdl = dynamic_cast<SdlRenderer*>(renderer.get());
    draw();
    EXPECT_EQ(tex->rendererOwner, sdl);
}

TEST_F(RendererTest, AdditiveBlendingBrightens) {
    scene->addChild(LayerColor::create({100, 100, 100, 255}), -1);
    // Draws the same shapes in whichever mode is set, so one node serves both passes of the loop
    // below.
    struct Glow : Node {
        BlendMode mode = BlendMode::ALPHA;
        void draw(DrawContext& ctx, const Affine& world, uint8_t, Color3B) override {
            ctx.setBlendMode(mode);
            std::vector<Vertex> v;
            Color4B c{100, 50, 0, 255};
            // Two triangles of a quad (drawn as a fill) and one on its own (rasterized).
            for (Vec2 p : {Vec2{200, 140}, Vec2{280, 140}, Vec2{200, 180}, Vec2{200, 180},
                           Vec2{280, 140}, Vec2{280, 180}})
                v.push_back({world.apply(p), c, {}});
            ctx.drawTriangles(nullptr, v);
            // Keeps the colour of the first three vertices; only their positions are replaced.
            v.resize(3);
            v[0].position = world.apply({300, 140});
            v[1].position = world.apply({380, 140});
            v[2].position = world.apply({300, 220});
            ctx.drawTriangles(nullptr, v);
            // The blend mode stays set on the context, so it is put back for whatever is drawn
            // next.
            ctx.setBlendMode(BlendMode::ALPHA);
        }
    };
    auto* g = new Glow();
    g->autorelease();
    scene->addChild(g);
    for (BlendMode m : {BlendMode::ALPHA, BlendMode::ADDITIVE}) {
        g->mode = m;
        draw();
        // The first point is the quad's centre, on the diagonal its two triangles share. A pixel
        // added twice there would reach 300, clamped to 255, instead of 200. The second lies
        // inside the single triangle.
        for (Vec2 at : {Vec2{240, 160}, Vec2{320, 160}}) {
            Rgba p = atWorld(at);
            if (m == BlendMode::ALPHA) {
                EXPECT_EQ(p.r, 100);
                EXPECT_EQ(p.g, 50);
                EXPECT_EQ(p.b, 0);
            } else {
                // The layer's 100 is added to each channel: 100 + 100, 100 + 50 and 100 + 0. In
                // ALPHA mode the opaque colour replaces the layer instead.
                EXPECT_EQ(p.r, 200);
                EXPECT_EQ(p.g, 150);
                EXPECT_EQ(p.b, 100);
            }
        }
    }
}

}  // namespace
}  // namespace qe::test
