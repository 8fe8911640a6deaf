// The bar progress timer and particle systems.
#include <unistd.h>

#include <filesystem>

#include "engine/actions/Action.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/Plist.h"
#include "engine/widgets/ParticleSystem.h"
#include "engine/widgets/ProgressTimer.h"
#include "tests/engine/render/OffscreenFixture.h"
#include "tests/engine/widgets/WidgetFixture.h"

namespace qe::test {
namespace {

class ProgressTimerTest : public WidgetTest {};

TEST_F(ProgressTimerTest, BarShowsThePartOfItsSpriteGivenByMidpointAndRate) {
    // On an axis with rate 1 the visible size is the percentage and the start is midpoint * (1 -
    // size): midpoint 1 at 40 % gives 1 * 0.6 = 0.6, and midpoint 0.5 at 50 % gives 0.25. On an
    // axis with rate 0 the full length shows, whatever the midpoint. With both rates at 1, width
    // and height shrink together.
    struct Case {
        Vec2 midpoint, rate;
        float percent;
        Rect shown;
    } cases[] = {
        {{0, 0.5f}, {1, 0}, 40, {0, 0, 0.4f, 1}},         // left to right
        {{1, 0.5f}, {1, 0}, 40, {0.6f, 0, 0.4f, 1}},      // right to left
        {{0.5f, 0.5f}, {1, 0}, 50, {0.25f, 0, 0.5f, 1}},  // from the middle outwards
        {{0.5f, 0}, {0, 1}, 25, {0, 0, 1, 0.25f}},        // bottom to top
        {{0, 0}, {1, 1}, 0, {0, 0, 0, 0}},
        {{0, 0}, {1, 1}, 100, {0, 0, 1, 1}},
    };
    // The same timer goes through each case, so every setter has to replace what the case before
    // it left.
    auto* p = ProgressTimer::create(solid(100, 10, {255, 255, 255, 255}));
    for (const Case& c : cases) {
        p->setMidpoint(c.midpoint);
        p->setBarChangeRate(c.rate);
        p->setPercentage(c.percent);
        Rect r = p->visibleFraction();
        EXPECT_NEAR(r.getMinX(), c.shown.getMinX(), 1e-5f);
        EXPECT_NEAR(r.getMinY(), c.shown.getMinY(), 1e-5f);
        EXPECT_NEAR(r.size.width, c.shown.size.width, 1e-5f);
        EXPECT_NEAR(r.size.height, c.shown.size.height, 1e-5f);
    }
    // Values above 100 are cut to 100.
    p->setPercentage(130);
    EXPECT_FLOAT_EQ(p->getPercentage(), 100);
    // Without a sprite there is no timer, and callers get null.
    EXPECT_EQ(ProgressTimer::create(nullptr), nullptr);
}

TEST_F(ProgressTimerTest, ProgressActionsDriveIt) {
    auto* p = ProgressTimer::create(solid(100, 10, {255, 255, 255, 255}));
    scene->addChild(p);
    // The action starts from the current value, so this fixes the starting point at 0.
    p->setPercentage(0);
    p->runAction(ProgressTo::create(1.0, 70));
    // Half of the one-second action: 70 / 2 = 35, with room for a frame or so of difference at the
    // start.
    frames(30);
    EXPECT_NEAR(p->getPercentage(), 35, 2);
    // Seventy frames in all, past the end of the action, so the value must rest exactly on its
    // target and not overshoot.
    frames(40);
    EXPECT_FLOAT_EQ(p->getPercentage(), 70);
}

class ProgressDrawTest : public OffscreenTest {};

TEST_F(ProgressDrawTest, BarDrawsOnlyItsFilledPart) {
    auto* bar =
        ProgressTimer::create(Sprite::createWithTexture(solidTexture(16, 4, {0, 220, 0, 255})));
    bar->setType(ProgressTimer::Type::BAR);
    bar->setMidpoint({0, 0.5f});
    bar->setBarChangeRate({1, 0});
    bar->setScale(10);  // 160 x 40 points centred at (240, 160): x 160..320
    bar->setPosition(240, 160);
    bar->setPercentage(40);  // up to x = 224
    scene->addChild(bar);
    draw();
    // The probes at 220 and 228 stand 4 points on either side of the edge at 160 + 0.4 * 160 =
    // 224. The other two check that the fill is solid near its start and that nothing is drawn
    // near its far end.
    EXPECT_EQ(atWorld({170, 160}).g, 220);
    EXPECT_EQ(atWorld({220, 160}).g, 220);
    EXPECT_EQ(atWorld({228, 160}).g, 0);
    EXPECT_EQ(atWorld({300, 160}).g, 0);
}

// ---- particles ------------------------------------------------------------------------------
ParticleConfig fountain() {
    // The common base of the particle tests, which copy it and change single fields. A rate of 60
    // with a life of one second would keep 60 alive, so the maximum of 50 is really reached.
    ParticleConfig c;
    c.maxParticles = 50;
    // A negative duration means emission has no end of its own.
    c.duration = -1;
    c.emissionRate = 60;
    c.life = 1;
    c.speed = 100;
    c.angle = 90;
    // Weak enough that a particle stays above its source all its life: the height is 100t - 25t²,
    // still 75 at one second.
    c.gravity = {0, -50};
    c.startSize = 10;
    c.endSize = 2;
    c.startColor = {1, 1, 1, 1};
    c.endColor = {1, 0, 0, 0};
    return c;
}

class ParticleTest : public WidgetTest {};

TEST_F(ParticleTest, EmitsAtItsRateUpToItsMaximum) {
    auto* p = ParticleSystem::createWithConfig(fountain());
    scene->addChild(p);
    frames(30);  // half a second at 60 a second
    EXPECT_NEAR(double(p->getParticleCount()), 30, 1);
    frames(120);
    // A life of one second keeps about 60 alive, but never more than 50.
    EXPECT_EQ(p->getParticleCount(), 50u);
    for (const auto& part : p->particles()) {
        // A particle emitted in the latest frame has not moved yet and sits at height 0, so it is
        // left out of this check.
        if (part.age > 0) {
            EXPECT_GT(part.pos.y, 0);  // thrown upwards
        }
        // Particles that have reached their life must already be gone from the list.
        EXPECT_LT(part.age, part.life);
    }
}

TEST_F(ParticleTest, StopsAfterItsDurationAndRemovesItself) {
    ParticleConfig c = fountain();
    c.duration = 0.5f;
    auto* p = ParticleSystem::createWithConfig(c);
    p->setAutoRemoveOnFinish(true);
    scene->addChild(p);
    // Emission ends after 30 frames, but each particle lives for 60, so at frame 40 the system is
    // inactive and still has particles to draw.
    frames(40);
    EXPECT_FALSE(p->isActive());
    EXPECT_GT(p->getParticleCount(), 0u);
    // By frame 120 the last particle, born around frame 30, has long expired. Only the scene is
    // asked from here on, since p may have been freed on removal.
    frames(80);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(ParticleTest, SameSeedSameParticles) {
    ParticleConfig c = fountain();
    c.speedVariance = 40;
    c.angleVariance = 30;
    c.sourcePositionVariance = {50, 5};
    // Two systems updated side by side match only if each keeps its own random sequence; drawing
    // from a shared one would make them differ.
    auto* a = ParticleSystem::createWithConfig(c);
    auto* b = ParticleSystem::createWithConfig(c);
    a->setSeed(7);
    b->setSeed(7);
    scene->addChild(a);
    scene->addChild(b);
    frames(20);
    // Must stop the test on a mismatch, because the loop indexes both lists with the count of the
    // first.
    ASSERT_EQ(a->getParticleCount(), b->getParticleCount());
    for (size_t i = 0; i < a->getParticleCount(); ++i)
        EXPECT_EQ(a->particles()[i].pos, b->particles()[i].pos);
    // The variances spread them.
    EXPECT_NE(a->particles()[0].pos, a->particles()[1].pos);
}

TEST_F(ParticleTest, ReadsTheGamesParticleFiles) {
    ValueMap m;
    // Gives every number key a value, so that nothing is missing, and the lines below replace the
    // ones with a meaning of their own.
    for (const char* k : ParticleConfig::kNumberKeys) m[k] = Value(1.5);
    m["maxParticles"] = Value(160);
    m["blendAdditive"] = Value(1);
    m["textureFileName"] = Value("golden_particle/particle_texture.png");
    ParticleConfig c;
    std::string error;
    ASSERT_TRUE(ParticleConfig::fromValueMap(m, c, error)) << error;
    EXPECT_EQ(c.maxParticles, 160);
    EXPECT_TRUE(c.blendAdditive);
    EXPECT_FLOAT_EQ(c.gravity.y, 1.5f);
    EXPECT_EQ(c.textureFileName, "golden_particle/particle_texture.png");

    // Written to a file and read back through the search paths; a missing texture still draws.
    std::string dir =
        std::filesystem::temp_directory_path() / ("qe_particles_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir + "/golden_particle");
    // Only the plist is written; the texture it names is never created.
    ASSERT_TRUE(FileUtils::writeFileAtomically(dir + "/golden_particle/particle_texture.plist",
                                               writePlistDict(m)));
    // The asset root belongs to a shared object. It is put back, and the folder deleted, before
    // the next ASSERT, because a failure there would return early and leave later tests with a
    // root that no longer exists.
    std::string oldRoot = FileUtils::getInstance().getAssetRoot();
    FileUtils::getInstance().setAssetRoot(dir);
    ParticleSystem* p = ParticleSystem::create("golden_particle/particle_texture.plist");
    FileUtils::getInstance().setAssetRoot(oldRoot);
    std::filesystem::remove_all(dir);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getConfig().maxParticles, 160);
    EXPECT_EQ(p->getPictureName(), "golden_particle/particle_texture.plist");

    // Takes one required key out of a map that was accepted a moment ago. Loading must fail, and
    // the message must name that key.
    m.erase("gravityY");
    EXPECT_FALSE(ParticleConfig::fromValueMap(m, c, error));
    EXPECT_NE(error.find("gravityY"), std::string::npos);
    EXPECT_EQ(ParticleSystem::create("no/such.plist"), nullptr);
}

}  // namespace
}  // namespace qe::test
