/*
 * Maps a node-space rectangle to world space and hands it on as two triangles of one colour,
 * flipping by swapping texture coordinates while the corners stay put.
 */
#include "engine/render/DrawContext.h"

namespace qe {

void drawQuad(DrawContext& ctx, Texture2D* tex, const Affine& world, const Rect& local,
              const Rect& uv, Color4B color, bool flipX, bool flipY) {
    float u0 = uv.getMinX(), u1 = uv.getMaxX(), v0 = uv.getMinY(), v1 = uv.getMaxY();
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    // Texture v grows downwards while node y grows upwards.
    Vertex bl{world.apply({local.getMinX(), local.getMinY()}), color, {u0, v1}};
    Vertex br{world.apply({local.getMaxX(), local.getMinY()}), color, {u1, v1}};
    Vertex tl{world.apply({local.getMinX(), local.getMaxY()}), color, {u0, v0}};
    Vertex tr{world.apply({local.getMaxX(), local.getMaxY()}), color, {u1, v0}};
    // SdlRenderer::tryBlit() recognises a plain quad by this vertex order, with br and tl shared.
    ctx.drawTriangles(tex, {bl, br, tl, tl, br, tr});
}

}  // namespace qe
