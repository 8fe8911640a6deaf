/*
 * Turns a property list into a running particle emitter and draws its particles as one batch of
 * triangles. Loading goes through fromValueMap, which checks and limits the settings before a node
 * is made from them. After that, each update ages, moves and removes particles first and emits new
 * ones second, while draw only reads the particle list and derives size and colour from each age.
 * The list, the fractional emission debt and the active flag carry the state from frame to frame.
 */
#include "engine/widgets/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/platform/Platform.h"
#include "engine/storage/FileUtils.h"

namespace qe {
namespace {

constexpr float kPi = 3.14159265358979f;

// A white dot fading out towards its rim: the picture of particles without a texture.
Texture2D* softDot() {
    // Built on the first call and shared by every system that has no texture of its own.
    static Texture2D* dot = [] {
        const int n = 32;
        std::vector<uint8_t> px(size_t(n) * n * 4, 255);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                // Opacity is the square of one minus the distance from the centre, so it falls off
                // softly. A pixel next to the centre has a of about 0.956 and alpha 232; corners
                // lie beyond distance 1 and are clamped to 0.
                float a = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
                px[(size_t(y) * n + size_t(x)) * 4 + 3] = static_cast<uint8_t>(a * a * 255);
            }
        auto* t = new Texture2D();  // lives until the process ends
        t->initWithRGBA(std::move(px), n, n);
        return t;
    }();
    return dot;
}

// Accepts integers and doubles only, so a string or boolean under a number key is refused. On
// failure error names the key.
bool readNumber(const ValueMap& m, const char* key, float& out, std::string& error) {
    auto it = m.find(key);
    if (it == m.end() || (it->second.getType() != Value::Type::DOUBLE &&
                          it->second.getType() != Value::Type::INTEGER)) {
        error = std::string("\"") + key + "\" is missing or not a number";
        return false;
    }
    out = it->second.asFloat();
    // A double too large for a float can arrive here as infinity, which would spread through every
    // later position and size.
    if (!std::isfinite(out)) {
        error = std::string("\"") + key + "\" is not a finite number a float holds";
        return false;
    }
    return true;
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

// Fields are written as they are read, so after a failure c may be partly filled and must be
// discarded, as create does.
bool ParticleConfig::fromValueMap(const ValueMap& m, ParticleConfig& c, std::string& error) {
    auto tex = m.find("textureFileName");
    if (tex == m.end() || tex->second.getType() != Value::Type::STRING) {
        error = "\"textureFileName\" is missing or not a string";
        return false;
    }
    c.textureFileName = tex->second.asString();
    float maxParticles = 0, additive = 0;
    // Entry i receives the value of kNumberKeys[i], so both lists must keep the same order. The
    // assertion below compares their lengths only; two swapped entries would still compile and
    // load wrong values.
    float* targets[] = {&maxParticles,
                        &c.duration,
                        &c.emissionRate,
                        &c.life,
                        &c.lifeVariance,
                        &c.speed,
                        &c.speedVariance,
                        &c.angle,
                        &c.angleVariance,
                        &c.gravity.x,
                        &c.gravity.y,
                        &c.startSize,
                        &c.startSizeVariance,
                        &c.endSize,
                        &c.startColor.r,
                        &c.startColor.g,
                        &c.startColor.b,
                        &c.startColor.a,
                        &c.endColor.r,
                        &c.endColor.g,
                        &c.endColor.b,
                        &c.endColor.a,
                        &c.sourcePositionVariance.x,
                        &c.sourcePositionVariance.y,
                        &additive};
    static_assert(std::size(targets) == std::size(kNumberKeys));
    for (size_t i = 0; i < std::size(targets); ++i)
        if (!readNumber(m, kNumberKeys[i], *targets[i], error)) return false;
    // A list of particles and a rate a frame can follow, whatever the file says.
    if (maxParticles > ParticleConfig::kMaxParticles ||
        c.emissionRate > ParticleConfig::kMaxEmissionRate)
        log("Particle settings: maxParticles %g and emissionRate %g held to %d and %g",
            static_cast<double>(maxParticles), static_cast<double>(c.emissionRate),
            ParticleConfig::kMaxParticles, static_cast<double>(ParticleConfig::kMaxEmissionRate));
    // Clamping comes before the cast because converting a float outside the range of int is
    // undefined. A value of 250.7 becomes 250, and 1e9 becomes 10000.
    c.maxParticles =
        static_cast<int>(std::clamp(maxParticles, 0.f, float(ParticleConfig::kMaxParticles)));
    c.emissionRate = std::clamp(c.emissionRate, 0.f, ParticleConfig::kMaxEmissionRate);
    c.blendAdditive = additive != 0;
    return true;
}

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    if (!FileUtils::getInstance().isFileExist(plistFile)) {
        log("Particle file \"%s\" not found", plistFile.c_str());
        return nullptr;
    }
    ParticleConfig c;
    std::string error;
    if (!ParticleConfig::fromValueMap(FileUtils::getInstance().getValueMapFromFile(plistFile), c,
                                      error)) {
        log("Particle file \"%s\": %s", plistFile.c_str(), error.c_str());
        return nullptr;
    }
    ParticleSystem* p =
        createWithConfig(c, TextureCache::getInstance().addImage(c.textureFileName));
    p->file_ = plistFile;
    return p;
}

ParticleSystem* ParticleSystem::createWithConfig(const ParticleConfig& config, Texture2D* texture) {
    auto* p = new ParticleSystem();
    p->initWithConfig(config, texture);
    p->autorelease();
    return p;
}

bool ParticleSystem::initWithConfig(const ParticleConfig& c, Texture2D* texture) {
    config_ = c;
    setTexture(texture);
    // Gives each system its own sequence; calling setSeed afterwards makes a run repeatable.
    rng_.seed(arc4random());
    particles_.reserve(static_cast<size_t>(c.maxParticles));
    scheduleUpdate();
    return true;
}

ParticleSystem::~ParticleSystem() {
    if (texture_) texture_->release();
}

void ParticleSystem::setTexture(Texture2D* t) {
    // The new texture is retained before the old one is released, so passing the current texture
    // again cannot destroy it in between.
    if (t) t->retain();
    if (texture_) texture_->release();
    texture_ = t;
}

// The generator is not reseeded, so a restarted run continues the random sequence instead of
// repeating the earlier one.
void ParticleSystem::resetSystem() {
    particles_.clear();
    elapsed_ = toEmit_ = 0;
    active_ = true;
}

float ParticleSystem::spread(float variance) {
    // No random number is drawn for a zero variance, so making one nonzero shifts all later values
    // of a seeded run.
    if (variance == 0) return 0;
    std::uniform_real_distribution<float> d(-1.f, 1.f);
    return variance * d(rng_);
}

// The order of the spread calls decides which random number each property gets; reordering them
// changes what a given seed produces.
void ParticleSystem::emit() {
    Particle p;
    // The floor of 0.01 seconds keeps life positive, since draw divides age by it.
    p.life = std::max(0.01f, config_.life + spread(config_.lifeVariance));
    p.pos = {spread(config_.sourcePositionVariance.x), spread(config_.sourcePositionVariance.y)};
    float a = (config_.angle + spread(config_.angleVariance)) * kPi / 180;
    float v = config_.speed + spread(config_.speedVariance);
    p.vel = {v * std::cos(a), v * std::sin(a)};
    p.size0 = std::max(0.f, config_.startSize + spread(config_.startSizeVariance));
    // Any negative endSize means the particle keeps its own start size, including the random part.
    p.size1 = config_.endSize < 0 ? p.size0 : config_.endSize;
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    if (dt <= 0) return;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) {
            // The last particle fills the gap and i stays put so that the moved one is processed
            // next. Removal is cheap, but the list does not keep emission order.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        // Velocity changes before position: from rest, gravity -10 and dt 0.5 give velocity -5 and
        // a move of -2.5 in the same step.
        p.vel += config_.gravity * dt;
        p.pos += p.vel * dt;
        ++i;
    }
    if (active_) {
        elapsed_ += dt;
        // Particles due while the list is full are dropped, as if emitted and gone.
        toEmit_ += config_.emissionRate * dt;
        const size_t room = static_cast<size_t>(config_.maxParticles) - particles_.size();
        // Only whole particles are emitted and the fraction waits in toEmit_. At rate 100 and dt
        // 0.016 the sum is 1.6, so one is emitted and 0.6 kept; the next update reaches 2.2 and
        // emits two.
        const size_t due = static_cast<size_t>(std::min<double>(std::floor(toEmit_), double(room)));
        for (size_t i = 0; i < due; ++i) emit();
        toEmit_ -= std::floor(toEmit_);
        // Checked after emitting, so even a duration of 0 gets one update's worth of particles. A
        // negative duration never ends by itself.
        if (config_.duration >= 0 && elapsed_ >= config_.duration) active_ = false;
    }
    if (!active_ && particles_.empty() && autoRemove_ && !removing_) {
        // The flag keeps later updates from starting a second RemoveSelf while the first is
        // pending.
        removing_ = true;
        runAction(RemoveSelf::create());
    }
}

void ParticleSystem::draw(DrawContext& ctx, const Affine& world, uint8_t opacity, Color3B color) {
    if (particles_.empty() || opacity == 0) return;
    vertices_.clear();
    vertices_.reserve(particles_.size() * 6);
    const Color4F &c0 = config_.startColor, &c1 = config_.endColor;
    for (const Particle& p : particles_) {
        // update removes particles once age reaches life, so t stays below 1 here.
        float t = p.age / p.life;
        float half = lerp(p.size0, p.size1, t) / 2;
        // Particles shrunk to nothing add no vertices, which is why the batch can still be empty
        // after the loop.
        if (half <= 0) continue;
        Color4F c{lerp(c0.r, c1.r, t), lerp(c0.g, c1.g, t), lerp(c0.b, c1.b, t),
                  lerp(c0.a, c1.a, t)};
        // Scales a 0..1 channel by the node's colour or opacity k and rounds: v 0.5 with k 128
        // gives 64.
        auto byte = [](float v, unsigned k) {
            return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f * float(k) / 255.f + 0.5f);
        };
        Color4B cb{byte(c.r, color.r), byte(c.g, color.g), byte(c.b, color.b), byte(c.a, opacity)};
        // Corners are transformed here, so particles with different positions can share one draw
        // call.
        Vec2 bl = world.apply({p.pos.x - half, p.pos.y - half}),
             br = world.apply({p.pos.x + half, p.pos.y - half});
        Vec2 tl = world.apply({p.pos.x - half, p.pos.y + half}),
             tr = world.apply({p.pos.x + half, p.pos.y + half});
        // Two triangles per quad sharing the edge from br to tl; texture v is 0 at the top.
        vertices_.insert(vertices_.end(), {{bl, cb, {0, 1}},
                                           {br, cb, {1, 1}},
                                           {tl, cb, {0, 0}},
                                           {tl, cb, {0, 0}},
                                           {br, cb, {1, 1}},
                                           {tr, cb, {1, 0}}});
    }
    if (vertices_.empty()) return;
    if (config_.blendAdditive) ctx.setBlendMode(BlendMode::ADDITIVE);
    ctx.drawTriangles(texture_ ? texture_ : softDot(), vertices_);
    // Puts back ALPHA, not a remembered mode, so that whatever is drawn next does not blend
    // additively.
    if (config_.blendAdditive) ctx.setBlendMode(BlendMode::ALPHA);
}

}  // namespace qe
