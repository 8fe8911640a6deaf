#pragma once
// The particle file format of the game ("golden_particle/particle_texture.plist").
//
// An XML property list whose root is a <dict> with these keys (numbers are <real> or <integer>;
// positions, sizes and speeds are in design points, times in seconds, angles in degrees counted
// counter-clockwise from the positive x axis, colours as components from 0 to 1):
//
//   textureFileName            string   picture of one particle, looked up like any picture
//   maxParticles               integer  particles alive at once, at most
//   duration                   real     seconds the emitter runs; -1 runs until removed
//   emissionRate               real     particles born per second
//   life, lifeVariance         real     seconds a particle lives, +/- a uniform variance
//   speed, speedVariance       real     start speed in points per second, +/- variance
//   angle, angleVariance       real     start direction in degrees, +/- variance
//   gravityX, gravityY         real     acceleration in points per second squared
//   startSize, startSizeVariance real   diameter at birth in points, +/- variance
//   endSize                    real     diameter at death; -1 keeps the start size
//   startColorR/G/B/A          real     colour at birth (multiplies the texture)
//   endColorR/G/B/A            real     colour at death; colours are interpolated over the life
//   sourcePositionVarianceX/Y  real     particles are born at the emitter's position +/- these
//   blendAdditive              integer  1: particles are added to what lies below (glow),
//                                       0: normal alpha blending
//
// A particle moves with its start velocity plus gravity; its size and colour go linearly from
// the start to the end values over its life. The same key list is in PARTICLE_FORMAT.md.

namespace assetgen::particle {

struct Value {
    const char* key;
    double value;
    bool integer;
};

inline constexpr const char* kTextureFileName = "golden_particle/particle_texture.png";

// A shower of golden sparks thrown up and falling back, for the winning animation.
inline constexpr Value kGoldenShower[] = {
    {"maxParticles", 160, true},
    {"duration", -1, false},
    {"emissionRate", 55, false},
    {"life", 1.8, false},
    {"lifeVariance", 0.6, false},
    {"speed", 150, false},
    {"speedVariance", 45, false},
    {"angle", 90, false},
    {"angleVariance", 28, false},
    {"gravityX", 0, false},
    {"gravityY", -170, false},
    {"startSize", 16, false},
    {"startSizeVariance", 7, false},
    {"endSize", 4, false},
    {"startColorR", 1.0, false},
    {"startColorG", 0.86, false},
    {"startColorB", 0.35, false},
    {"startColorA", 1.0, false},
    {"endColorR", 1.0, false},
    {"endColorG", 0.55, false},
    {"endColorB", 0.1, false},
    {"endColorA", 0.0, false},
    {"sourcePositionVarianceX", 150, false},
    {"sourcePositionVarianceY", 8, false},
    {"blendAdditive", 1, true},
};

}  // namespace assetgen::particle
