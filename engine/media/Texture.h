#pragma once
// Textures know their size without a renderer: file pictures read their PNG header, decoded
// images keep their pixels. Renderers attach their own handle lazily.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/media/ResolvedPaths.h"

namespace qe {

class Texture2D : public Ref {
  public:
    // From a resolved file path; false when the file is missing or not a picture.
    bool initWithFile(const std::string& fullPath);
    // From encoded bytes (PNG or JPEG); decodes at once.
    bool initWithImageData(const std::vector<uint8_t>& bytes);
    // From raw RGBA pixels (width * height * 4 bytes).
    bool initWithRGBA(std::vector<uint8_t> pixels, int width, int height);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Size in design points: pixels / content scale factor.
    Size getContentSize() const;
    const std::string& getPath() const { return path_; }
    // Decoded RGBA pixels; decodes file pictures on first use. Empty on failure.
    const std::vector<uint8_t>& getPixels();

    // Unique in the process for its life: tells textures apart that reuse a freed address.
    uint64_t serial() const { return serial_; }

    // Renderer-owned handle, released with the texture.
    void* rendererHandle = nullptr;
    const void* rendererOwner = nullptr;
    std::function<void(void*)> releaseHandle;
    ~Texture2D() override;

  private:
    std::string path_;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    bool decoded_ = false;
    uint64_t serial_ = nextSerial();
    static uint64_t nextSerial();
};

class TextureCache {
  public:
    static TextureCache& getInstance();
    // Resolves `file` through the search paths; nullptr when there is no such picture. A
    // picture of the writable folder whose file changed since it was read is read again.
    Texture2D* addImage(const std::string& file);
    void removeAll();
    // Drops every renderer handle (the renderer is going away).
    void releaseRendererHandles(const void* owner);

    size_t pathLookups() const { return paths_.lookups(); }

  private:
    std::unordered_map<std::string, RefPtr<Texture2D>> textures_;
    // Pictures of the writable folder may be replaced while the game runs (a seat's picture
    // for each match, the player's own): each is read again when its file changed.
    struct FileStamp {
        uint64_t inode = 0, size = 0;
        int64_t modified = 0;
        bool operator==(const FileStamp&) const = default;
    };
    std::unordered_map<std::string, FileStamp> stamps_;
    std::unordered_set<std::string> missingLogged_;  // each missing picture is logged once
    ResolvedPaths paths_;
};

// Reads width and height from a PNG file's header.
bool readPngSize(const std::string& path, int& width, int& height);

// Pictures are refused above these before any pixel is decoded.
constexpr int kMaxPictureSide = 8192;
constexpr int64_t kMaxPicturePixels = int64_t(4096) * 4096;
// Width and height from the header of PNG, JPEG, GIF, BMP or WebP bytes; false when the
// header is not one of them or is cut short.
bool readPictureSize(const uint8_t* data, size_t size, int& width, int& height);
// True when encoded bytes may be decoded; else false with `reason` (size or format).
bool pictureFits(const uint8_t* data, size_t size, std::string& reason);

}  // namespace qe
