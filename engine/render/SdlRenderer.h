#pragma once
// The renderer behind the window and the offscreen target: draws the scene graph through an
// SDL_Renderer (accelerated, or SDL's software renderer drawing into a surface). Clip polygons
// are cut on the CPU (ClipGeometry), scissors use the renderer's clip rectangle, and textures
// get an SDL_Texture attached on first use.
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/director/Director.h"
#include "engine/render/DrawContext.h"
#include "engine/render/FrameSignature.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;

namespace qe {

namespace geom {
class ClipRegion;
}

class SdlRenderer : public Renderer, public DrawContext {
  public:
    // Takes ownership of `renderer` and, for offscreen targets, of the surface it draws into.
    explicit SdlRenderer(SDL_Renderer* renderer, SDL_Surface* ownedSurface = nullptr);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Renderer: draws a frame and presents it; with skipping on, only when the frame would
    // differ from the one on the screen.
    void render(Scene* scene) override;
    // A window's frames that would look like the last one are neither drawn nor presented.
    void setSkipUnchangedFrames(bool on) { skipUnchanged_ = on; }
    // The next frame is drawn whatever it shows (the window was exposed or resized).
    void invalidate() { haveSignature_ = false; }
    uint64_t skippedFrames() const { return skipped_; }
    // Frames of which only the part that changed was drawn again.
    uint64_t partialFrames() const { return partial_; }
    // Writes the current frame as a PNG of the output size.
    bool saveScreenshot(const std::string& path, std::string& error) override;

    // Draws a frame into the target without presenting it.
    void drawFrame(Scene* scene);
    // RGBA bytes of the current frame, top row first (redraws the last scene on a window,
    // whose presented buffer cannot be read back).
    bool capturePixels(std::vector<uint8_t>& rgba, int& width, int& height);
    void setClearColor(Color4B c) { clear_ = c; }
    // Software targets copy turned and mirrored quads from resampled copies; off, they go
    // through the triangle rasterizer (the reference the copies are checked against).
    void setResampledCopies(bool on) { resampledCopies_ = on; }

    SDL_Renderer* sdlRenderer() const { return renderer_; }
    bool isSoftware() const { return software_; }
    // Output size in pixels.
    int outputWidth() const;
    int outputHeight() const;
    // World point (design points, y up) to output pixel (y down) for the frame being drawn.
    Vec2 worldToPixel(Vec2 world) const {
        return {(world.x - origin_.x) * kx_, (origin_.y - world.y) * ky_};
    }
    float pixelsPerPoint() const { return kx_; }

    struct Stats {
        size_t drawCalls = 0;  // geometry submissions and blits
        size_t triangles = 0;
        size_t blits = 0;       // axis-aligned quads drawn as copies
        size_t scaledHits = 0;  // copies drawn from a pre-scaled texture
    };
    const Stats& lastFrameStats() const { return stats_; }

    // DrawContext
    void drawTriangles(Texture2D* texture, const std::vector<Vertex>& vertices) override;
    void pushClipPolygon(const std::vector<Vec2>& polygon, bool inverted) override;
    void pushClipPolygons(const std::vector<std::vector<Vec2>>& polygons, bool inverted) override;
    void popClip() override;
    void pushScissor(const Rect& worldRect) override;
    void popScissor() override;
    void setBlendMode(BlendMode mode) override { blend_ = mode; }

  private:
    struct PixelRect {
        int x, y, w, h;
    };
    void setUpMapping();
    // Starts a frame: all of it cleared, or only `region`, to which the frame's drawing keeps.
    void beginFrame(const PixelRect* region);
    // The texture a window frame is drawn into when it keeps its pixels between frames.
    SDL_Texture* frameTexture(int w, int h);
    void endFrame();
    SDL_Texture* textureFor(Texture2D* tex);
    void destroyHandle(void* handle);
    bool tryBlit(Texture2D* tex, const std::vector<Vertex>& px);
    void submit(Texture2D* tex, const std::vector<Vertex>& px);
    void applyScissor();
    // Software target: a copy of `tex` resampled to w x h for sprites drawn at one size frame
    // after frame (SDL's scaled blending blits are slow, turned ones go through the
    // rasterizer); nullptr while the size is new.
    // A copy of w x h pixels with these texture coordinates at its corners (top-left,
    // top-right, bottom-left): scaled, turned or mirrored.
    struct CopyKey {
        Vec2 tl, tr, bl;
        int w, h;
        bool operator==(const CopyKey& o) const {
            return tl == o.tl && tr == o.tr && bl == o.bl && w == o.w && h == o.h;
        }
    };
    // How a quad's picture lies in its pixel rectangle.
    static constexpr int kFlipU = 1, kFlipV = 2, kSwapAxes = 4;
    SDL_Texture* scaledCopy(Texture2D* texture, SDL_Texture* tex, const CopyKey& key);
    void dropScaled(SDL_Texture* source);
    void trimScaled();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    bool software_ = false;
    bool ownRaster_ = false;         // triangles drawn by SoftRaster into the software target
    SDL_Surface* target_ = nullptr;  // this frame's software target
    Color4B clear_{0, 0, 0, 255};
    Vec2 origin_;
    float kx_ = 1, ky_ = 1;
    BlendMode blend_ = BlendMode::ALPHA;
    std::vector<std::shared_ptr<const geom::ClipRegion>> clips_;
    struct CachedClip {
        bool inverted;
        std::vector<std::vector<Vec2>> polygons;  // pixels
        std::shared_ptr<const geom::ClipRegion> region;
        uint64_t lastFrame;
    };
    std::vector<CachedClip> clipCache_;
    std::vector<PixelRect> scissors_;
    std::unordered_map<void*, Texture2D*> live_;
    std::unordered_set<SDL_Texture*> opaque_;  // every texel opaque: drawn without blending
    struct Scaled {
        CopyKey key;
        SDL_Texture* copy;  // nullptr: asked for once, not made yet
        uint64_t lastFrame;
    };
    std::unordered_map<SDL_Texture*, std::vector<Scaled>> scaled_;
    size_t scaledPixels_ = 0;
    uint64_t frame_ = 0;
    std::vector<SDL_Texture*> frameTemps_;
    std::vector<Vertex> pixelVerts_, clipped_;
    std::vector<SDL_Vertex> sdlVerts_;
    Stats stats_, frameStats_;
    bool warnedTooLarge_ = false;
    bool resampledCopies_ = true;
    bool skipUnchanged_ = false;
    bool haveSignature_ = false;
    uint64_t header_ = 0, signature_ = 0;
    std::vector<FrameSignature::Item> items_;  // the last drawn frame's calls
    uint64_t skipped_ = 0, partial_ = 0;
    size_t baseScissors_ = 0;  // scissors the scene cannot pop (a partial frame's region)
    SDL_Texture* frameTex_ = nullptr;
    bool frameTexFailed_ = false;
};

// A software renderer drawing into a width x height surface: screenshots with no display.
std::unique_ptr<Renderer> makeOffscreenRenderer(int width, int height);

}  // namespace qe
