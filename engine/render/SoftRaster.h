#pragma once
// Triangle rasterizer for software targets: sub-pixel vertex positions, interpolated colours,
// bilinear texture sampling, alpha or additive blending into 32-bit ARGB pixels. The offscreen
// renderer draws its triangles with it (SDL's software geometry snaps vertices to whole pixels,
// which would undo the anti-aliased clip rims).
#include <cstddef>
#include <cstdint>

#include "engine/render/DrawContext.h"

namespace qe::soft {

struct Target {
    uint32_t* pixels = nullptr;  // 0xAARRGGBB
    int width = 0, height = 0;
    int pitch = 0;  // in pixels
    // Pixels outside [x0, x1) x [y0, y1) are left alone.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Image {
    const uint8_t* rgba = nullptr;  // R, G, B, A bytes, top row first
    int width = 0, height = 0;
};

// `vertices` in target pixels (y down), three per triangle; `image` null for solid colour.
// `exact`: every pixel through the floating-point filter and blend, without the integer fast
// path for opaque texels (what that path is measured against).
void drawTriangles(Target& target, const Image* image, const Vertex* vertices, size_t count,
                   BlendMode mode, bool exact = false);

// Writes the image's texels onto transparent pixels (no blending): resampling a picture.
void copyTriangles(Target& target, const Image& image, const Vertex* vertices, size_t count);

}  // namespace qe::soft
