#pragma once
// Particle systems read from the game's particle property lists (the keys are documented in
// tools/assetgen/PARTICLE_FORMAT.md): an emitter at the node's origin throws textured quads that
// move under gravity and change size and colour over their life. Particles live in the node's
// space, so moving the node moves them.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/media/Texture.h"
#include "engine/render/DrawContext.h"
#include "engine/scene/Node.h"
#include "engine/storage/Value.h"

namespace qe {

struct ParticleConfig {
    std::string textureFileName;
    int maxParticles = 100;
    float duration = -1;  // seconds; -1 emits until stopped
    float emissionRate = 10;
    float life = 1, lifeVariance = 0;
    float speed = 0, speedVariance = 0;
    float angle = 90, angleVariance = 0;  // degrees, counter-clockwise from +x
    Vec2 gravity;
    float startSize = 8, startSizeVariance = 0;
    float endSize = -1;  // -1: keeps the start size
    Color4F startColor, endColor;
    Vec2 sourcePositionVariance;
    bool blendAdditive = false;

    // The number keys of the format, every one required.
    static constexpr const char* kNumberKeys[] = {"maxParticles",
                                                  "duration",
                                                  "emissionRate",
                                                  "life",
                                                  "lifeVariance",
                                                  "speed",
                                                  "speedVariance",
                                                  "angle",
                                                  "angleVariance",
                                                  "gravityX",
                                                  "gravityY",
                                                  "startSize",
                                                  "startSizeVariance",
                                                  "endSize",
                                                  "startColorR",
                                                  "startColorG",
                                                  "startColorB",
                                                  "startColorA",
                                                  "endColorR",
                                                  "endColorG",
                                                  "endColorB",
                                                  "endColorA",
                                                  "sourcePositionVarianceX",
                                                  "sourcePositionVarianceY",
                                                  "blendAdditive"};
    static constexpr int kMaxParticles = 10000;
    static constexpr float kMaxEmissionRate = 100000;

    // Reads every key of the format; false with `error` naming the first missing, mistyped or
    // non-finite one. maxParticles and emissionRate are held to the limits above.
    static bool fromValueMap(const ValueMap& map, ParticleConfig& out, std::string& error);
};

class ParticleSystem : public Node {
  public:
    // nullptr (and a log line) when the file is missing or malformed.
    static ParticleSystem* create(const std::string& plistFile);
    // A missing texture draws soft round dots.
    static ParticleSystem* createWithConfig(const ParticleConfig& config,
                                            Texture2D* texture = nullptr);
    ~ParticleSystem() override;

    const ParticleConfig& getConfig() const { return config_; }
    void setConfig(const ParticleConfig& c) { config_ = c; }
    Texture2D* getTexture() const { return texture_; }
    void setTexture(Texture2D* t);

    bool isActive() const { return active_; }
    void stopSystem() { active_ = false; }
    // Starts emitting again from nothing.
    void resetSystem();
    size_t getParticleCount() const { return particles_.size(); }
    // Removes the node once it has stopped and its last particle has died.
    void setAutoRemoveOnFinish(bool v) { autoRemove_ = v; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    // The random numbers of the variances (a private generator, seeded from arc4random when made).
    void setSeed(uint32_t seed) { rng_.seed(seed); }

    void update(float dt) override;
    void draw(DrawContext& ctx, const Affine& world, uint8_t opacity, Color3B color) override;
    const std::string& getPictureName() const override { return file_; }

    struct Particle {
        Vec2 pos, vel;
        float age = 0, life = 1, size0 = 0, size1 = 0;
    };
    const std::vector<Particle>& particles() const { return particles_; }

  private:
    bool initWithConfig(const ParticleConfig& c, Texture2D* texture);
    float spread(float variance);
    void emit();

    ParticleConfig config_;
    std::string file_;
    Texture2D* texture_ = nullptr;
    std::vector<Particle> particles_;
    std::vector<Vertex> vertices_;
    std::minstd_rand rng_;
    float elapsed_ = 0, toEmit_ = 0;
    bool active_ = true, autoRemove_ = false, removing_ = false;
};

}  // namespace qe
