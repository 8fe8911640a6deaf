/*
 * Loads pictures and shares them by resolved path, refusing oversized ones from their header
 * before any pixel memory is spent. The cache resolves a name, reuses the texture it holds unless
 * a writable file's stamp differs, and otherwise lets the texture load itself. A PNG file gives
 * only its size at that point and is decoded when getPixels is first called; other formats are
 * decoded at once. Renderer handles hang on the textures and are released either with the texture
 * or when their renderer goes away.
 */
#include "engine/media/Texture.h"

#include <SDL_image.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/storage/FileUtils.h"

namespace qe {
namespace {

// Takes ownership of `src` and frees it on success and failure alike, so callers can pass a
// loader's result straight in, null included.
bool decodeSurface(SDL_Surface* src, std::vector<uint8_t>& out, int& w, int& h) {
    if (!src) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(src);
    if (!rgba) return false;
    w = rgba->w;
    h = rgba->h;
    out.resize(size_t(w) * size_t(h) * 4);
    // Surface rows may be padded to `pitch` bytes, so each is copied alone to leave `out` tightly
    // packed at w * 4 bytes a row.
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + size_t(y) * size_t(w) * 4,
                    static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch, size_t(w) * 4);
    SDL_FreeSurface(rgba);
    return true;
}

uint32_t be16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t le16(const uint8_t* p) {
    return uint32_t(p[1]) << 8 | p[0];
}
uint32_t le24(const uint8_t* p) {
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[3]) << 24 | le24(p);
}

// Takes 64-bit values because header fields can exceed an int; on refusal the outputs are left
// untouched.
bool setSize(int64_t w, int64_t h, int& width, int& height) {
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The frame size of a JPEG: the first start-of-frame marker's fields.
bool jpegSize(const uint8_t* d, size_t n, int& w, int& h) {
    // Starts after the two-byte start-of-image marker, which the caller has checked.
    size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF) return false;
        uint8_t m = d[i + 1];
        if (m == 0xFF) {
            ++i;  // fill byte
            continue;
        }
        // These markers stand alone, with no length field to skip by.
        if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            i += 2;
            continue;
        }
        size_t len = be16(d + i + 2);
        // C4, C8 and CC lie inside the frame marker range but do not start a frame. In a frame
        // header the height comes before the width.
        bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) return i + 9 <= n && setSize(be16(d + i + 7), be16(d + i + 5), w, h);
        // Compressed data follows DA and the picture ends at D9, so no frame header can be found
        // by walking segments further.
        if (len < 2 || m == 0xD9 || m == 0xDA) return false;
        // The length counts its own two bytes but not the marker's: a segment with length 16 moves
        // `i` on by 18.
        i += 2 + len;
    }
    return false;
}

}  // namespace

bool readPictureSize(const uint8_t* d, size_t n, int& w, int& h) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The IHDR chunk must come first in a PNG, which puts width and height at fixed offsets and
    // makes 24 bytes enough.
    if (n >= 24 && std::memcmp(d, png, 8) == 0 && std::memcmp(d + 12, "IHDR", 4) == 0)
        return setSize(be32(d + 16), be32(d + 20), w, h);
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return jpegSize(d, n, w, h);
    if (n >= 10 && std::memcmp(d, "GIF8", 4) == 0) return setSize(le16(d + 6), le16(d + 8), w, h);
    if (n >= 26 && d[0] == 'B' && d[1] == 'M') {
        // A negative BMP height means rows stored top down. Widening to 64 bits first lets even
        // the lowest 32-bit value be negated without overflow; setSize then refuses it.
        int64_t bw = static_cast<int32_t>(le32(d + 18)), bh = static_cast<int32_t>(le32(d + 22));
        return setSize(bw, bh < 0 ? -bh : bh, w, h);
    }
    if (n >= 30 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0) {
        const uint8_t* c = d + 12;
        // The extended format stores each side minus one in 24 bits, so 639 means 640.
        if (std::memcmp(c, "VP8X", 4) == 0)
            return setSize(int64_t(le24(d + 24)) + 1, int64_t(le24(d + 27)) + 1, w, h);
        if (std::memcmp(c, "VP8L", 4) == 0 && d[20] == 0x2F) {
            // Both sides are packed as 14-bit values minus one, width lowest: 640x480 is stored as
            // 639 | 479 << 14.
            uint32_t b = le32(d + 21);
            return setSize((b & 0x3FFF) + 1, ((b >> 14) & 0x3FFF) + 1, w, h);
        }
        // Only the low 14 bits of each field are the size; the upper two are a scaling hint.
        if (std::memcmp(c, "VP8 ", 4) == 0)
            return setSize(le16(d + 26) & 0x3FFF, le16(d + 28) & 0x3FFF, w, h);
    }
    return false;
}

namespace {
bool sizeFits(int w, int h, std::string& reason) {
    // Both limits are needed: 8192x2048 is exactly the allowed area and passes, while 8192x8192
    // keeps to the side limit but has four times the area. The product is taken in 64 bits so that
    // it cannot overflow.
    if (w > kMaxPictureSide || h > kMaxPictureSide || int64_t(w) * h > kMaxPicturePixels) {
        reason = std::to_string(w) + "x" + std::to_string(h) + " pixels, above the limit of " +
                 std::to_string(kMaxPictureSide) + " a side and " +
                 std::to_string(kMaxPicturePixels) + " in all";
        return false;
    }
    return true;
}
}  // namespace

bool pictureFits(const uint8_t* data, size_t size, std::string& reason) {
    int w = 0, h = 0;
    if (!readPictureSize(data, size, w, h)) {
        reason = "not a PNG, JPEG, GIF, BMP or WebP picture with a readable size";
        return false;
    }
    return sizeFits(w, h, reason);
}

bool readPngSize(const std::string& path, int& width, int& height) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char h[24];
    size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    // The first-byte test keeps this to PNG, since readPictureSize would also accept other formats
    // whose header fits in 24 bytes.
    return n == sizeof h && h[0] == 0x89 && readPictureSize(h, n, width, height);
}

Texture2D::~Texture2D() {
    // releaseRendererHandles clears the handle it releases, so it is not released a second time
    // here.
    if (rendererHandle && releaseHandle) releaseHandle(rendererHandle);
}

uint64_t Texture2D::nextSerial() {
    // Only uniqueness matters, not ordering with other memory, so a relaxed increment is enough.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

bool Texture2D::initWithFile(const std::string& fullPath) {
    path_ = fullPath;
    std::string reason;
    if (readPngSize(fullPath, width_, height_)) {
        // Success here rests on the header alone; damaged pixel data shows up later, in getPixels.
        if (sizeFits(width_, height_, reason)) return true;
        log("Picture %s cannot be used: %s", fullPath.c_str(), reason.c_str());
        width_ = height_ = 0;
        return false;
    }
    // Not a PNG: check its header, then decode it now to learn its size.
    std::vector<uint8_t> bytes = FileUtils::getInstance().getDataFromFile(fullPath);
    if (!pictureFits(bytes.data(), bytes.size(), reason)) {
        log("Picture %s cannot be used: %s", fullPath.c_str(), reason.c_str());
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes the loader close `rw`, which reads from `bytes` without copying, so `bytes` must
    // live until decoding ends.
    if (!rw || !decodeSurface(IMG_Load_RW(rw, 1), pixels_, width_, height_)) {
        log("Picture %s cannot be used: it does not decode", fullPath.c_str());
        return false;
    }
    decoded_ = true;
    return true;
}

bool Texture2D::initWithImageData(const std::vector<uint8_t>& bytes) {
    std::string reason;
    if (bytes.empty()) return false;
    if (!pictureFits(bytes.data(), bytes.size(), reason)) {
        log("Picture data cannot be used: %s", reason.c_str());
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    decoded_ = decodeSurface(IMG_Load_RW(rw, 1), pixels_, width_, height_);
    return decoded_;
}

bool Texture2D::initWithRGBA(std::vector<uint8_t> pixels, int width, int height) {
    // The exact size match lets users of the pixels index by width and height without further
    // checks.
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) * 4)
        return false;
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
    decoded_ = true;
    return true;
}

Size Texture2D::getContentSize() const {
    float s = Director::getInstance().getContentScaleFactor();
    // A picture 200 pixels wide at a scale factor of 2 measures 100 points.
    return {width_ / s, height_ / s};
}

const std::vector<uint8_t>& Texture2D::getPixels() {
    if (!decoded_) {
        // Set before decoding, so a file that fails is tried and logged once and later calls
        // return the empty vector.
        decoded_ = true;
        int w = 0, h = 0;
        if (!decodeSurface(IMG_Load(path_.c_str()), pixels_, w, h)) {
            log("Texture: cannot decode %s", path_.c_str());
            pixels_.clear();
        }
    }
    return pixels_;
}

TextureCache& TextureCache::getInstance() {
    static TextureCache cache;
    return cache;
}

Texture2D* TextureCache::addImage(const std::string& file) {
    if (file.empty()) return nullptr;
    std::string full = paths_.resolve(file);
    if (full.empty()) {
        if (missingLogged_.insert(file).second)
            log("Picture \"%s\" not found in the asset folders; nothing is drawn for it",
                file.c_str());
        return nullptr;
    }
    const std::string& writable = FileUtils::getInstance().getWritablePath();
    std::optional<FileStamp> stamp;
    // Only paths that begin with the writable folder get a stamp; other pictures are reused
    // without touching the file.
    if (!writable.empty() && full.rfind(writable, 0) == 0) {
        struct stat st {};
        if (::stat(full.c_str(), &st) == 0)
            stamp = FileStamp{uint64_t(st.st_ino), uint64_t(st.st_size),
                              int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    auto it = textures_.find(full);
    if (it != textures_.end()) {
        auto kept = stamps_.find(full);
        // With no stamp, as when stat fails, the held texture is still returned.
        if (!stamp || (kept != stamps_.end() && kept->second == *stamp)) return it->second.get();
        textures_.erase(it);  // sprites showing the old picture keep their own reference
    }
    auto* t = new Texture2D();
    // A failed load is not stored, so the next request for the file tries again.
    if (!t->initWithFile(full)) {
        t->release();
        return nullptr;
    }
    // The stamp was taken before the file was read, so a change during the read makes the next
    // call see a difference and load again.
    if (stamp) stamps_[full] = *stamp;
    textures_.emplace(full, RefPtr<Texture2D>(t));
    // Drops the creation reference, leaving the cache's own. The returned pointer is borrowed: a
    // caller that keeps it needs its own reference, as removeAll or a reload may drop the cache's.
    t->release();
    return t;
}

void TextureCache::removeAll() {
    textures_.clear();
    stamps_.clear();
}

void TextureCache::releaseRendererHandles(const void* owner) {
    for (auto& [k, t] : textures_) {
        // Handles of other renderers are left alone. The textures stay cached, with the handle
        // cleared so a renderer can attach a new one.
        if (t->rendererHandle && t->rendererOwner == owner) {
            if (t->releaseHandle) t->releaseHandle(t->rendererHandle);
            t->rendererHandle = nullptr;
            t->rendererOwner = nullptr;
        }
    }
}

}  // namespace qe
