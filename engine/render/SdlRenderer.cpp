/*
 * Draws scenes through SDL, in a window or into an offscreen surface. render() first visits the
 * scene with a FrameSignature, skips an unchanged frame and otherwise visits again to draw the
 * damaged region or the whole target between beginFrame() and endFrame(). Triangles are mapped to
 * pixels; unclipped quads go out as copies from tryBlit() where possible, and the rest are cut by
 * the clips and passed to submit(), which rasterizes into target_ or uses SDL_RenderGeometry.
 * frame_ counts drawn frames and ages the cached clip regions and pre-scaled copies.
 */
#include "engine/render/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/base/Log.h"
#include "engine/media/Fonts.h"
#include "engine/media/Texture.h"
#include "engine/render/ClipGeometry.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/PngWriter.h"
#include "engine/render/SoftRaster.h"
#include "engine/scene/Scene.h"

namespace qe {
namespace {

// tryBlit() uses this for pixel positions and texture coordinates alike, so the tolerance is a
// thousandth of a pixel or of the texture's size.
bool near(float a, float b) {
    return std::fabs(a - b) < 1e-3f;
}

SDL_BlendMode sdlBlend(BlendMode m) {
    return m == BlendMode::ADDITIVE ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

}  // namespace

// Takes ownership of both pointers: the destructor destroys the renderer and then the surface it
// draws into. A null surface means a window target.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Surface* ownedSurface)
    : renderer_(renderer), surface_(ownedSurface) {
    SDL_RendererInfo info{};
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0)
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // SDL's software renderer draws into a surface (ours, or the window's) that the triangle
    // rasterizer can draw into as well.
    ownRaster_ = software_ && (surface_ || SDL_RenderGetWindow(renderer_));
}

// Textures go before the renderer they belong to, and the renderer before its surface. Emptying
// scaled_ first means that a destroyHandle() call afterwards finds no copy to destroy a second
// time.
SdlRenderer::~SdlRenderer() {
    for (auto& [source, list] : scaled_)
        for (const Scaled& e : list)
            if (e.copy) SDL_DestroyTexture(e.copy);
    scaled_.clear();
    TextureCache::getInstance().releaseRendererHandles(this);
    for (auto& [handle, tex] : live_) {
        SDL_DestroyTexture(static_cast<SDL_Texture*>(handle));
        // The Texture2D may outlive this renderer, and its releaseHandle captured `this`; clearing
        // the three fields keeps it from calling back into a dead object.
        tex->rendererHandle = nullptr;
        tex->rendererOwner = nullptr;
        tex->releaseHandle = nullptr;
    }
    live_.clear();
    for (SDL_Texture* t : frameTemps_) SDL_DestroyTexture(t);
    if (frameTex_) SDL_DestroyTexture(frameTex_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

int SdlRenderer::outputWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}
int SdlRenderer::outputHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void SdlRenderer::setUpMapping() {
    Director& d = Director::getInstance();
    Size frame = d.getFrameSize();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // The director maps frame pixels to world points; invert that map and stretch the frame
    // onto the output (they differ when an offscreen target is not the screen's size).
    Vec2 w0 = d.convertFramePixelToWorld({0, 0});
    Vec2 w1 = d.convertFramePixelToWorld({1, 1});
    // World units per frame pixel are inverted into pixels per unit. With half a unit per pixel sx
    // is 2, and an 800 pixel frame shown on a 400 pixel output gives kx_ = 2 * 400 / 800 = 1. The
    // y difference is taken the other way round because world y grows upwards. A zero difference
    // falls back to 1 instead of dividing by zero.
    float sx = w1.x != w0.x ? 1.f / (w1.x - w0.x) : 1.f;
    float sy = w1.y != w0.y ? 1.f / (w0.y - w1.y) : 1.f;
    origin_ = w0;
    kx_ = sx * (frame.width > 0 ? ow / frame.width : 1.f);
    ky_ = sy * (frame.height > 0 ? oh / frame.height : 1.f);
    // Text rasters as dense as the pixels they land on.
    if (auto* fonts = dynamic_cast<FontRenderer*>(&textRenderer())) fonts->setRasterScale(kx_);
}

// Starts a frame on the current render target, so render() must select its frame texture before
// calling this. A null region clears everything; otherwise pixels outside the region keep what the
// last frame left there.
void SdlRenderer::beginFrame(const PixelRect* region) {
    setUpMapping();
    clips_.clear();
    scissors_.clear();
    blend_ = BlendMode::ALPHA;
    frameStats_ = {};
    SDL_RenderSetClipRect(renderer_, nullptr);
    // Without blending the clear colour replaces the old pixels, alpha included, instead of mixing
    // with them.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, clear_.a);
    // Counts the scissor pushed for the region, so that popScissor() cannot remove it and let
    // drawing escape into the kept pixels.
    baseScissors_ = region ? 1 : 0;
    if (region) {
        // Everything this frame draws stays inside the region, which starts cleared.
        scissors_.push_back(*region);
        applyScissor();
        SDL_Rect r{region->x, region->y, region->w, region->h};
        SDL_RenderFillRect(renderer_, &r);
    } else {
        SDL_RenderClear(renderer_);
    }
    // submit() rasterizes into target_ directly. While it is null, triangles go through
    // SDL_RenderGeometry instead.
    target_ = surface_;
    if (!target_ && ownRaster_) {
        SDL_RenderFlush(renderer_);
        target_ = SDL_GetWindowSurface(SDL_RenderGetWindow(renderer_));
        // Only (A)RGB pixels are drawn into; other layouts go through SDL's own geometry.
        if (target_ && target_->format->format != SDL_PIXELFORMAT_ARGB8888 &&
            target_->format->format != SDL_PIXELFORMAT_RGB888)
            target_ = nullptr;
    }
}

void SdlRenderer::endFrame() {
    // Runs the queued commands while the temporary textures they refer to still exist.
    SDL_RenderFlush(renderer_);
    // Clip regions not used in this frame or the one before are dropped.
    std::erase_if(clipCache_, [this](const CachedClip& c) { return c.lastFrame + 1 < frame_; });
    // Advances after the clip test above, which still needs the number of the frame just drawn: a
    // clip last used in frame 8 survives the end of frame 9 and goes at the end of frame 10.
    ++frame_;
    if (frame_ % 60 == 0) trimScaled();
    for (SDL_Texture* t : frameTemps_) {
        // A later texture may be given the same address and would then be taken for an opaque one.
        opaque_.erase(t);
        SDL_DestroyTexture(t);
    }
    frameTemps_.clear();
    stats_ = frameStats_;
}

// Draws a whole frame without presenting it or touching the stored signature; capturePixels()
// relies on this to read the pixels back.
void SdlRenderer::drawFrame(Scene* scene) {
    beginFrame(nullptr);
    if (scene) scene->visit(*this, Affine{}, 255, Color3B::WHITE);
    endFrame();
}

void SdlRenderer::render(Scene* scene) {
    if (!skipUnchanged_) {
        drawFrame(scene);
        SDL_RenderPresent(renderer_);
        return;
    }
    // The mapping is needed before beginFrame() sets it again, because it goes into the header
    // hash and turns the damage into pixels.
    setUpMapping();
    const int ow = outputWidth(), oh = outputHeight();
    // The view (output size, clear colour, mapping) is hashed apart from the scene. When it
    // changes, equal items no longer mean equal pixels, so the item lists are not compared and
    // everything is redrawn.
    FrameSignature header;
    header.mix((uint64_t(uint32_t(ow)) << 32) | uint32_t(oh));
    header.mix((uint64_t(clear_.r) << 24) | (uint64_t(clear_.g) << 16) | (uint64_t(clear_.b) << 8) |
               clear_.a);
    header.mixFloat(origin_.x);
    header.mixFloat(origin_.y);
    header.mixFloat(kx_);
    header.mixFloat(ky_);
    FrameSignature sig;
    if (scene) scene->visit(sig, Affine{}, 255, Color3B::WHITE);
    const bool sameView = haveSignature_ && header.value() == header_;
    if (sameView && sig.value() == signature_) {
        ++skipped_;
        return;
    }
    std::optional<Rect> damage;  // world space; nullopt: everything
    if (sameView) damage = FrameSignature::damage(items_, sig.items());
    // The new lists are stored before deciding what to draw, so a change that proves to be off the
    // screen still becomes the base for the next comparison.
    items_ = sig.items();
    header_ = header.value();
    signature_ = sig.value();
    haveSignature_ = true;
    // Only the damaged pixels are drawn again, into a frame that keeps its pixels: the target
    // surface in software, else a target texture copied to the screen.
    std::optional<PixelRect> region;
    SDL_Texture* keep = software_ ? nullptr : frameTexture(ow, oh);
    // Partial drawing needs pixels that survive presenting. Where there are none, region stays
    // unset and the whole frame is drawn.
    const bool persistent = (software_ && ownRaster_) || keep;
    // World y grows upwards, so the box's maximum y gives the top pixel row. The region is used
    // only when it covers less than half of the output: on 800 by 600 a 400 by 300 region is drawn
    // alone, while 600 by 400, exactly half, means a full redraw.
    if (damage && persistent) {
        // Two pixels of margin for the filtered and anti-aliased edges.
        const Vec2 a = worldToPixel({damage->getMinX(), damage->getMaxY()});
        const Vec2 b = worldToPixel({damage->getMaxX(), damage->getMinY()});
        // Rounding outwards comes before the margin: pixels 10.4 to 20.6 give 10 - 2 = 8 and 21 +
        // 2 = 23. Clamping to the output makes a box that lies fully outside collapse to no width
        // or height.
        const int x0 = std::clamp(int(std::floor(std::min(a.x, b.x))) - 2, 0, ow);
        const int y0 = std::clamp(int(std::floor(std::min(a.y, b.y))) - 2, 0, oh);
        const int x1 = std::clamp(int(std::ceil(std::max(a.x, b.x))) + 2, 0, ow);
        const int y1 = std::clamp(int(std::ceil(std::max(a.y, b.y))) + 2, 0, oh);
        if (x1 <= x0 || y1 <= y0) {
            ++skipped_;  // what changed lies off the screen
            return;
        }
        // A large region costs as much as the whole frame.
        if (size_t(x1 - x0) * size_t(y1 - y0) * 2 < size_t(ow) * size_t(oh))
            region = PixelRect{x0, y0, x1 - x0, y1 - y0};
    }
    if (keep) SDL_SetRenderTarget(renderer_, keep);
    beginFrame(region ? &*region : nullptr);
    if (scene) scene->visit(*this, Affine{}, 255, Color3B::WHITE);
    endFrame();
    if (keep) {
        // The whole kept frame is copied even after a partial redraw, since the window's own
        // buffer does not keep its pixels after a present. The clip rectangle is lifted so that
        // the copy reaches every pixel.
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderCopy(renderer_, keep, nullptr, nullptr);
    }
    if (region) ++partial_;
    SDL_RenderPresent(renderer_);
}

// Returns a render target of the output's size, reusing the last one while the size matches, or
// null when none can be had. render() then draws straight to the window.
SDL_Texture* SdlRenderer::frameTexture(int w, int h) {
    if (frameTex_) {
        int tw = 0, th = 0;
        SDL_QueryTexture(frameTex_, nullptr, nullptr, &tw, &th);
        if (tw == w && th == h) return frameTex_;
        SDL_DestroyTexture(frameTex_);
        frameTex_ = nullptr;
        haveSignature_ = false;
    }
    if (frameTexFailed_ || w <= 0 || h <= 0 || !SDL_RenderTargetSupported(renderer_))
        return nullptr;
    frameTex_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!frameTex_) {
        // Remembers the failure, so creation is not tried again on each frame.
        frameTexFailed_ = true;
        return nullptr;
    }
    // The copy to the window must replace its pixels, whatever alpha the frame ended up with.
    SDL_SetTextureBlendMode(frameTex_, SDL_BLENDMODE_NONE);
    // A new frame texture holds nothing yet: this frame is drawn whole.
    return frameTex_;
}

// Fills `rgba` with four bytes a pixel and no padding between rows, top row first. False means an
// empty output or a failed read, and then the buffer's contents are of no use.
bool SdlRenderer::capturePixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!surface_) {
        // A presented window buffer is undefined: draw the frame again and read it unpresented.
        drawFrame(Director::getInstance().getRunningScene());
    }
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    if (width <= 0 || height <= 0) return false;
    rgba.resize(size_t(width) * size_t(height) * 4);
    if (surface_) {
        // Queued drawing reaches the surface only on a flush, and its memory is read directly
        // below.
        SDL_RenderFlush(renderer_);
        return SDL_ConvertPixels(width, height, surface_->format->format, surface_->pixels,
                                 surface_->pitch, SDL_PIXELFORMAT_ABGR8888, rgba.data(),
                                 width * 4) == 0;
    }
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, rgba.data(),
                                width * 4) == 0;
}

bool SdlRenderer::saveScreenshot(const std::string& path, std::string& error) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (surface_) {
        // The offscreen target's pixels straight to RGB.
        SDL_RenderFlush(renderer_);
        w = surface_->w;
        h = surface_->h;
        rgb.resize(size_t(w) * size_t(h) * 3);
        if (SDL_ConvertPixels(w, h, surface_->format->format, surface_->pixels, surface_->pitch,
                              SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0) {
            error = std::string("cannot read the frame: ") + SDL_GetError();
            return false;
        }
    } else {
        std::vector<uint8_t> rgba;
        if (!capturePixels(rgba, w, h)) {
            error = std::string("cannot read the frame: ") + SDL_GetError();
            return false;
        }
        // The alpha channel is dropped here, as writePngRgb() takes three bytes a pixel.
        rgb.resize(size_t(w) * size_t(h) * 3);
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ABGR8888, rgba.data(), w * 4, SDL_PIXELFORMAT_RGB24,
                          rgb.data(), w * 3);
    }
    return writePngRgb(path, rgb.data(), w, h, w * 3, error);
}

// ---- textures -------------------------------------------------------------------------
void SdlRenderer::destroyHandle(void* handle) {
    // textureFor() installs this as the texture's releaseHandle. The scaled copies are found
    // through the source's pointer, and the opaque_ entry must not outlive it, as a new texture
    // could reuse the address.
    dropScaled(static_cast<SDL_Texture*>(handle));
    opaque_.erase(static_cast<SDL_Texture*>(handle));
    SDL_DestroyTexture(static_cast<SDL_Texture*>(handle));
    live_.erase(handle);
}

// Uploads a picture on first use and returns the stored handle from then on. Null means that the
// pixel data does not match the size or that SDL could not make the texture; callers then draw
// nothing with it.
SDL_Texture* SdlRenderer::textureFor(Texture2D* tex) {
    if (tex->rendererHandle && tex->rendererOwner == this)
        return static_cast<SDL_Texture*>(tex->rendererHandle);
    const std::vector<uint8_t>& pixels = tex->getPixels();
    int w = tex->getPixelsWide(), h = tex->getPixelsHigh();
    // Four bytes a pixel are required, because the conversion below reads w * h * 4 bytes without
    // checking the vector.
    if (pixels.size() != size_t(w) * size_t(h) * 4 || w <= 0) return nullptr;
    SDL_Texture* t =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) {
        if (!warnedTooLarge_)
            log("Renderer: cannot make a %dx%d texture (%s)", w, h, SDL_GetError());
        warnedTooLarge_ = true;
        return nullptr;
    }
    std::vector<uint8_t> argb(pixels.size());
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ABGR8888, pixels.data(), w * 4,
                      SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4);
    SDL_UpdateTexture(t, nullptr, argb.data(), w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    // The scan stops at the first alpha below 255. tryBlit() copies textures found opaque here
    // without blending when the quad's alpha is also 255.
    bool opaque = true;
    for (size_t i = 3; opaque && i < pixels.size(); i += 4) opaque = pixels[i] == 255;
    if (opaque) opaque_.insert(t);
    if (tex->rendererHandle) {
        // Attached to another renderer: this one uses a copy for the current frame.
        frameTemps_.push_back(t);
        return t;
    }
    // The texture now carries this renderer's handle; live_ is the way back, letting the
    // destructor clear these fields.
    tex->rendererHandle = t;
    tex->rendererOwner = this;
    tex->releaseHandle = [this](void* handle) { destroyHandle(handle); };
    live_[t] = tex;
    return t;
}

// ---- drawing --------------------------------------------------------------------------
void SdlRenderer::drawTriangles(Texture2D* texture, const std::vector<Vertex>& vertices) {
    // Fewer than three vertices make no triangle, and a texture without pixels draws nothing
    // rather than a solid fill.
    if (vertices.size() < 3) return;
    if (texture && texture->getPixels().empty()) return;
    pixelVerts_.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        pixelVerts_[i] = vertices[i];
        pixelVerts_[i].position = worldToPixel(vertices[i].position);
    }
    if (clips_.empty()) {
        if (!tryBlit(texture, pixelVerts_)) submit(texture, pixelVerts_);
        return;
    }
    clipped_.clear();
    std::vector<geom::Poly> pieces, next;
    for (size_t i = 0; i + 2 < pixelVerts_.size(); i += 3) {
        pieces.assign(1, geom::Poly{pixelVerts_[i], pixelVerts_[i + 1], pixelVerts_[i + 2]});
        // Each region cuts what the earlier ones left, so nested clips intersect. apply() appends
        // to its output, which is why `next` is emptied before every region.
        for (const auto& region : clips_) {
            next.clear();
            for (const auto& p : pieces) region->apply(p, next);
            pieces.swap(next);
            if (pieces.empty()) break;
        }
        for (const auto& p : pieces) geom::appendStrip(p, clipped_);
    }
    if (!clipped_.empty()) submit(texture, clipped_);
}

// An axis-aligned quad with one colour (the common sprite and label case) drawn as a copy:
// the software renderer then filters and blends it much faster than a textured triangle pair.
// Quads turned by a quarter turn or mirrored (the board's cards and their chips) are copied
// on the software target from a copy of the picture resampled once in that orientation.
bool SdlRenderer::tryBlit(Texture2D* texture, const std::vector<Vertex>& v) {
    // True means the quad is dealt with, even if nothing had to be drawn; false makes
    // drawTriangles() pass the same vertices to submit(). Checks that may fail therefore come
    // before any drawing.
    if (v.size() != 6) return false;
    // drawQuad's order: bl, br, tl, tl, br, tr.
    if (!(v[3].position == v[2].position && v[4].position == v[1].position)) return false;
    // p0 is the bottom left corner, p1 the bottom right, p2 the top left and p5 the top right, all
    // named as in the node before any turn.
    const Vec2 p0 = v[0].position, p1 = v[1].position, p2 = v[2].position, p5 = v[5].position;
    const bool upright =
        near(p0.y, p1.y) && near(p0.x, p2.x) && near(p1.x, p5.x) && near(p2.y, p5.y);
    const bool quarter =
        near(p0.x, p1.x) && near(p0.y, p2.y) && near(p1.y, p5.y) && near(p2.x, p5.x);
    if (!upright && !quarter) return false;
    // The texture rectangle must be axis-aligned too: v constant along the bottom and top edges, u
    // along the left and right ones.
    if (!near(v[0].uv.y, v[1].uv.y) || !near(v[0].uv.x, v[2].uv.x) || !near(v[1].uv.x, v[5].uv.x) ||
        !near(v[2].uv.y, v[5].uv.y))
        return false;
    for (int i = 1; i < 6; ++i)
        if (!(v[i].color == v[0].color)) return false;
    float u0 = v[0].uv.x, u1 = v[1].uv.x, t0 = v[2].uv.y, t1 = v[0].uv.y;  // t0: top edge
    // How the picture lies in the pixel rectangle: the texture's u axis along the rectangle's
    // x (upright) or y (quarter turn), each axis possibly reversed.
    int orient = 0;
    if (upright) {
        // An axis is mirrored when exactly one of position and texture coordinate runs backwards;
        // two reversals cancel. With the top left corner at pixel y 10, the bottom left at 50 and
        // v going from 0 to 1 between them, both tests are true and no flip is set.
        if ((p1.x < p0.x) != (u1 < u0)) orient |= kFlipU;
        if ((p2.y < p0.y) != (t0 < t1)) orient |= kFlipV;
    } else {
        // u runs from p0 to p1 (along y), v from p2 (the top edge's t0) to p0 (along x).
        orient = kSwapAxes;
        if ((p1.y < p0.y) != (u1 < u0)) orient |= kFlipU;
        if ((p2.x < p0.x) != (t0 < t1)) orient |= kFlipV;
    }
    if (!texture) orient = 0;  // a fill looks the same every way round
    // A quarter turn has no plain copy outside the software path, so it is drawn as triangles.
    if (orient & kSwapAxes && !software_) return false;
    // Mirrored copies are slow and unfiltered in SDL's software renderer: resampled copies.
    const bool resampled = software_ && orient != 0;
    if (resampled && !resampledCopies_) return false;
    SDL_Texture* tex = texture ? textureFor(texture) : nullptr;
    if (texture && !tex) return true;
    const Color4B c = v[0].color;
    const float xa = std::min({p0.x, p1.x, p2.x}), xb = std::max({p0.x, p1.x, p2.x});
    const float ya = std::min({p0.y, p1.y, p2.y}), yb = std::max({p0.y, p1.y, p2.y});
    SDL_FRect dst{xa, ya, xb - xa, yb - ya};
    if (software_) {
        // Whole pixels, rounded the same way for every edge: neighbouring quads meet exactly.
        float x0 = std::round(dst.x), y0 = std::round(dst.y);
        // The size comes from rounded edges, not from the rounded width. A quad from 10.4 to 15.7
        // covers 10 to 16, and a neighbour starting at 15.7 also starts at 16, leaving no gap or
        // overlap.
        dst = {x0, y0, std::round(dst.x + dst.w) - x0, std::round(dst.y + dst.h) - y0};
    }
    int tw = 0, th = 0;
    SDL_Rect src{};
    if (tex) {
        SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        float ua = std::min(u0, u1), ub = std::max(u0, u1), va = std::min(t0, t1),
              vb = std::max(t0, t1);
        // Converts to whole texels: u from 0.25 to 0.5 on a 64 texel wide texture gives x 16 and
        // width 16.
        src = {int(std::lround(ua * tw)), int(std::lround(va * th)),
               int(std::lround((ub - ua) * tw)), int(std::lround((vb - va) * th))};
    }
    if (resampled && dst.w > 0 && dst.h > 0 && src.w > 0 && src.h > 0) {
        // The copy holds the texels the rasterizer would sample at each pixel centre of the
        // whole-pixel rectangle: texture coordinates at its corners from the quad's own map.
        const Vec2 ea = p1 - p0, eb = p2 - p0;
        const float det = ea.cross(eb);
        // The two edges span no area, so the map below would divide by almost zero.
        if (std::fabs(det) < 1e-6f) return false;
        // Writes the point as p0 + a * ea + b * eb, solved with cross products, and blends the
        // corners' texture coordinates by a and b. At p1 this gives a = 1, b = 0 and so v[1].uv.
        auto uvAt = [&](float x, float y) {
            const Vec2 d{x - p0.x, y - p0.y};
            const float a = d.cross(eb) / det, b = ea.cross(d) / det;
            return v[0].uv + (v[1].uv - v[0].uv) * a + (v[2].uv - v[0].uv) * b;
        };
        CopyKey key{uvAt(dst.x, dst.y), uvAt(dst.x + dst.w, dst.y), uvAt(dst.x, dst.y + dst.h),
                    int(std::lround(dst.w)), int(std::lround(dst.h))};
        // The first frame at a new size or orientation is rasterized; the copy comes after.
        SDL_Texture* copy = scaledCopy(texture, tex, key);
        if (!copy) return false;
        tex = copy;
        // The copy already holds the turn or mirroring at the final size, so it is used whole and
        // unflipped.
        src = {0, 0, key.w, key.h};
        orient = 0;
        ++frameStats_.scaledHits;
    }
    ++frameStats_.drawCalls;
    ++frameStats_.blits;
    frameStats_.triangles += 2;
    // A quad may round away to nothing: one 0.4 wide starting at x 10 ends at round(10.4) = 10. It
    // still counts in the statistics.
    if (dst.w <= 0 || dst.h <= 0) return true;
    if (!tex) {
        // An opaque fill replaces what lies below: no blending needed.
        bool opaque = blend_ == BlendMode::ALPHA && c.a == 255;
        SDL_SetRenderDrawBlendMode(renderer_, opaque ? SDL_BLENDMODE_NONE : sdlBlend(blend_));
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer_, &dst);
        return true;
    }
    if (src.w <= 0 || src.h <= 0) return true;
    // An upright quad that is stretched or shrunk also gets a copy at its final size. Until that
    // exists the original texture is kept and SDL scales it, so unlike the turned case there is no
    // fall back to submit().
    if (software_ && !resampled && (std::lround(dst.w) != src.w || std::lround(dst.h) != src.h)) {
        const float fw = float(tw), fh = float(th);
        CopyKey key{{src.x / fw, src.y / fh},
                    {(src.x + src.w) / fw, src.y / fh},
                    {src.x / fw, (src.y + src.h) / fh},
                    int(std::lround(dst.w)),
                    int(std::lround(dst.h))};
        if (SDL_Texture* copy = scaledCopy(texture, tex, key)) {
            tex = copy;
            src = {0, 0, int(std::lround(dst.w)), int(std::lround(dst.h))};
            ++frameStats_.scaledHits;
        }
    }
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    // Blending can be dropped only if the mode, the quad's alpha and the texels all allow it.
    // scaledCopy() enters copies of opaque textures in opaque_, so the test holds for them as
    // well.
    bool opaque = blend_ == BlendMode::ALPHA && c.a == 255 && opaque_.count(tex);
    SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : sdlBlend(blend_));
    if (orient == 0) {
        SDL_RenderCopyF(renderer_, tex, &src, &dst);
    } else {
        // Software drawing does not get here: its mirrored quads became upright copies above or
        // have already returned.
        int flip =
            (orient & kFlipU ? SDL_FLIP_HORIZONTAL : 0) | (orient & kFlipV ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(renderer_, tex, &src, &dst, 0, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
    }
    // The modulation is stored in the texture, which other quads share, so it is put back to
    // neutral.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    return true;
}

void SdlRenderer::submit(Texture2D* texture, const std::vector<Vertex>& v) {
    // Leftover vertices are ignored: 8 vertices draw two triangles.
    size_t n = v.size() - v.size() % 3;
    if (n == 0) return;
    ++frameStats_.drawCalls;
    frameStats_.triangles += n / 3;
    if (target_) {
        SDL_RenderFlush(renderer_);  // keep the order with the queued copies and fills
        soft::Target t;
        t.pixels = static_cast<uint32_t*>(target_->pixels);
        t.width = target_->w;
        t.height = target_->h;
        // SDL counts the pitch in bytes, the rasterizer in 32-bit pixels.
        t.pitch = target_->pitch / 4;
        t.x1 = t.width;
        t.y1 = t.height;
        // Writing into the pixels bypasses SDL's clip rectangle, so the scissor is applied by
        // hand. On a target 100 wide, a scissor at x -10 with width 30 becomes 0 to 20. The right
        // edge is clamped from x0 up, so an empty scissor leaves an empty range rather than a
        // reversed one.
        if (!scissors_.empty()) {
            const PixelRect& r = scissors_.back();
            t.x0 = std::clamp(r.x, 0, t.width);
            t.y0 = std::clamp(r.y, 0, t.height);
            t.x1 = std::clamp(r.x + r.w, t.x0, t.width);
            t.y1 = std::clamp(r.y + r.h, t.y0, t.height);
        }
        if (texture) {
            soft::Image img{texture->getPixels().data(), texture->getPixelsWide(),
                            texture->getPixelsHigh()};
            soft::drawTriangles(t, &img, v.data(), n, blend_);
        } else {
            soft::drawTriangles(t, nullptr, v.data(), n, blend_);
        }
        return;
    }
    SDL_Texture* tex = texture ? textureFor(texture) : nullptr;
    if (texture && !tex) return;
    sdlVerts_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        sdlVerts_[i].position = {v[i].position.x, v[i].position.y};
        sdlVerts_[i].color = {v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a};
        sdlVerts_[i].tex_coord = {v[i].uv.x, v[i].uv.y};
    }
    // Set on each call, since tryBlit() may have left blending switched off on this texture or on
    // the renderer.
    if (tex)
        SDL_SetTextureBlendMode(tex, sdlBlend(blend_));
    else
        SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend_));
    SDL_RenderGeometry(renderer_, tex, sdlVerts_.data(), static_cast<int>(n), nullptr, 0);
}

// ---- pre-scaled copies for the software target -----------------------------------------
namespace {
constexpr size_t kScaledPixelBudget = 16u << 20;  // 64 MB of copies
// endFrame() trims every 60 frames, so within the budget an unused copy goes 121 to 180 frames
// after its last use.
constexpr uint64_t kScaledIdleFrames = 120;
}  // namespace

// Returns a copy of `tex` resampled for `key`, or null while there is none. The first request just
// records the key; a request in the next drawn frame builds the copy. A quad whose size changes
// from frame to frame thus never pays for copies it would use once.
SDL_Texture* SdlRenderer::scaledCopy(Texture2D* texture, SDL_Texture* tex, const CopyKey& key) {
    const int w = key.w, h = key.h;
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
    auto& list = scaled_[tex];
    for (Scaled& e : list) {
        if (!(e.key == key)) continue;
        // Recorded in frame 7, a key is built in frame 8. A second request still within frame 7
        // does not count, and after a gap the wait starts again.
        bool again = e.lastFrame + 1 == frame_;
        e.lastFrame = frame_;
        if (e.copy || !again) return e.copy;
        // Drawn at this size two frames running: worth a copy.
        const auto& rgba = texture->getPixels();
        std::vector<uint32_t> out(size_t(w) * size_t(h), 0);
        soft::Target t;
        t.pixels = out.data();
        t.width = t.x1 = w;
        t.height = t.y1 = h;
        t.pitch = w;
        soft::Image img{rgba.data(), texture->getPixelsWide(), texture->getPixelsHigh()};
        // The fourth corner follows from the other three because the map is affine: tl (0, 0), tr
        // (1, 0) and bl (0, 1) give (1, 1).
        const Vec2 br = key.tr + key.bl - key.tl;
        Color4B white{255, 255, 255, 255};
        const float fw = float(w), fh = float(h);
        Vertex q[6] = {{{0, 0}, white, key.tl},  {{fw, 0}, white, key.tr}, {{0, fh}, white, key.bl},
                       {{0, fh}, white, key.bl}, {{fw, 0}, white, key.tr}, {{fw, fh}, white, br}};
        soft::copyTriangles(t, img, q, 6);
        e.copy =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!e.copy) return nullptr;
        SDL_UpdateTexture(e.copy, nullptr, out.data(), w * 4);
        SDL_SetTextureBlendMode(e.copy, SDL_BLENDMODE_BLEND);
        // White vertices leave the texels' alpha alone, so a copy of an opaque texture is opaque
        // too.
        if (opaque_.count(tex)) opaque_.insert(e.copy);
        scaledPixels_ += size_t(w) * size_t(h);
        if (scaledPixels_ > kScaledPixelBudget) trimScaled();
        return e.copy;
    }
    list.push_back({key, nullptr, frame_});
    return nullptr;
}

// Called when the source is destroyed. Entries without a copy were never added to scaledPixels_,
// so only real copies are subtracted.
void SdlRenderer::dropScaled(SDL_Texture* source) {
    auto it = scaled_.find(source);
    if (it == scaled_.end()) return;
    for (const Scaled& e : it->second)
        if (e.copy) {
            opaque_.erase(e.copy);
            SDL_DestroyTexture(e.copy);
            scaledPixels_ -= size_t(e.key.w) * size_t(e.key.h);
        }
    scaled_.erase(it);
}

// Drops copies not drawn lately, and the oldest ones while over the budget.
void SdlRenderer::trimScaled() {
    // Each pass over the budget halves the allowed idle time: 120, 60, 30, 15, 7, 3, 1, 0. The
    // pass at 0 still keeps entries stamped with the current frame_, so the total may stay above
    // the budget when they alone exceed it.
    uint64_t idle = kScaledIdleFrames;
    for (;;) {
        for (auto it = scaled_.begin(); it != scaled_.end();) {
            auto& list = it->second;
            for (size_t i = 0; i < list.size();) {
                if (frame_ - list[i].lastFrame > idle) {
                    if (list[i].copy) {
                        opaque_.erase(list[i].copy);
                        SDL_DestroyTexture(list[i].copy);
                        scaledPixels_ -= size_t(list[i].key.w) * size_t(list[i].key.h);
                    }
                    list.erase(list.begin() + static_cast<long>(i));
                } else {
                    ++i;
                }
            }
            it = list.empty() ? scaled_.erase(it) : std::next(it);
        }
        if (scaledPixels_ <= kScaledPixelBudget || idle == 0) return;
        idle /= 2;
    }
}

// ---- clipping -------------------------------------------------------------------------
void SdlRenderer::pushClipPolygon(const std::vector<Vec2>& polygon, bool inverted) {
    pushClipPolygons({polygon}, inverted);
}

void SdlRenderer::pushClipPolygons(const std::vector<std::vector<Vec2>>& polygons, bool inverted) {
    // Polygons are kept in pixels, which makes the feather of 1.0 below one pixel wide and lets a
    // change of mapping miss the cache by itself.
    std::vector<std::vector<Vec2>> px;
    px.reserve(polygons.size());
    for (const auto& poly : polygons) {
        std::vector<Vec2> p;
        p.reserve(poly.size());
        for (const Vec2& w : poly) p.push_back(worldToPixel(w));
        px.push_back(std::move(p));
    }
    // A clip drawn at the same place as in the last frames (a round photo) reuses its region.
    for (CachedClip& c : clipCache_) {
        // The match is exact, so a clip that moves gets a new region, and endFrame() drops the
        // stale one.
        if (c.inverted == inverted && c.polygons == px) {
            c.lastFrame = frame_;
            clips_.push_back(c.region);
            return;
        }
    }
    auto region = std::make_shared<const geom::ClipRegion>(px, inverted, 1.0f);
    // The polygons are moved into the cache only after the region has been built from them. Cache
    // and clip stack share the region, so dropping the cache entry does not pull it from under an
    // active clip.
    clipCache_.push_back({inverted, std::move(px), region, frame_});
    clips_.push_back(std::move(region));
}

void SdlRenderer::popClip() {
    if (!clips_.empty()) clips_.pop_back();
}

void SdlRenderer::pushScissor(const Rect& world) {
    Vec2 a = worldToPixel({world.getMinX(), world.getMaxY()});
    Vec2 b = worldToPixel({world.getMaxX(), world.getMinY()});
    int x0 = int(std::lround(std::min(a.x, b.x))), y0 = int(std::lround(std::min(a.y, b.y)));
    int x1 = int(std::lround(std::max(a.x, b.x))), y1 = int(std::lround(std::max(a.y, b.y)));
    // Nested scissors intersect. Inside 0 to 100, a new 80 to 150 becomes 80 to 100; a new 120 to
    // 150 ends left of its start, and the clamp to 0 below turns that into an empty rectangle.
    if (!scissors_.empty()) {
        const PixelRect& top = scissors_.back();
        x0 = std::max(x0, top.x);
        y0 = std::max(y0, top.y);
        x1 = std::min(x1, top.x + top.w);
        y1 = std::min(y1, top.y + top.h);
    }
    scissors_.push_back({x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
    applyScissor();
}

void SdlRenderer::popScissor() {
    // Stops at the damaged region's own scissor, if there is one, so a surplus pop does not widen
    // the drawing area.
    if (scissors_.size() > baseScissors_) scissors_.pop_back();
    applyScissor();
}

// Hands the innermost scissor to SDL for its fills, copies and geometry; submit() reads scissors_
// itself when it writes into target_.
void SdlRenderer::applyScissor() {
    if (scissors_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const PixelRect& r = scissors_.back();
    // An empty rectangle would switch clipping off; keep one that lies outside the target.
    SDL_Rect rect = r.w > 0 && r.h > 0 ? SDL_Rect{r.x, r.y, r.w, r.h} : SDL_Rect{-10, -10, 1, 1};
    SDL_RenderSetClipRect(renderer_, &rect);
}

// Returns null on a bad size or an SDL failure. The surface is freed here only if no renderer
// could be made for it; otherwise the SdlRenderer owns both.
std::unique_ptr<Renderer> makeOffscreenRenderer(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        log("Offscreen renderer: cannot make a %dx%d surface (%s)", width, height, SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        log("Offscreen renderer: %s", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::make_unique<SdlRenderer>(r, surface);
}

}  // namespace qe
