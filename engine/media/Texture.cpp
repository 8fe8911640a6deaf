#include "engine/media/Texture.h"

#include <SDL_image.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/storage/FileUtils.h"

namespace qe {
namespace {

bool decodeSurface(SDL_Surface* src, std::vector<uint8_t>& out, int& w, int& h) {
    if (!src) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(src);
    if (!rgba) return false;
    w = rgba->w;
    h = rgba->h;
    out.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + size_t(y) * size_t(w) * 4,
                    static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch, size_t(w) * 4);
    SDL_FreeSurface(rgba);
    return true;
}

}  // namespace

bool readPngSize(const std::string& path, int& width, int& height) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char h[24];
    size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n < 24 || std::memcmp(h, sig, 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0) return false;
    width = (h[16] << 24) | (h[17] << 16) | (h[18] << 8) | h[19];
    height = (h[20] << 24) | (h[21] << 16) | (h[22] << 8) | h[23];
    return width > 0 && height > 0;
}

Texture2D::~Texture2D() {
    if (rendererHandle && releaseHandle) releaseHandle(rendererHandle);
}

uint64_t Texture2D::nextSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

bool Texture2D::initWithFile(const std::string& fullPath) {
    path_ = fullPath;
    if (readPngSize(fullPath, width_, height_)) return true;
    // Not a PNG: decode it now to learn its size.
    if (!decodeSurface(IMG_Load(fullPath.c_str()), pixels_, width_, height_)) return false;
    decoded_ = true;
    return true;
}

bool Texture2D::initWithImageData(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    decoded_ = decodeSurface(IMG_Load_RW(rw, 1), pixels_, width_, height_);
    return decoded_;
}

bool Texture2D::initWithRGBA(std::vector<uint8_t> pixels, int width, int height) {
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
    return {width_ / s, height_ / s};
}

const std::vector<uint8_t>& Texture2D::getPixels() {
    if (!decoded_) {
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
    if (full.empty()) return nullptr;
    auto it = textures_.find(full);
    if (it != textures_.end()) return it->second.get();
    auto* t = new Texture2D();
    if (!t->initWithFile(full)) {
        t->release();
        return nullptr;
    }
    textures_.emplace(full, RefPtr<Texture2D>(t));
    t->release();
    return t;
}

void TextureCache::removeAll() {
    textures_.clear();
}

void TextureCache::releaseRendererHandles(const void* owner) {
    for (auto& [k, t] : textures_) {
        if (t->rendererHandle && t->rendererOwner == owner) {
            if (t->releaseHandle) t->releaseHandle(t->rendererHandle);
            t->rendererHandle = nullptr;
            t->rendererOwner = nullptr;
        }
    }
}

}  // namespace qe
