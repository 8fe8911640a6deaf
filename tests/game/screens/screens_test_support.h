/*
 * Gives tests real files to load: a folder object hands out paths, and two writers create any
 * missing parent folders before filling them. The writers use ASSERT, which on failure leaves only
 * the writer, so the calling test carries on.
 */
#pragma once
// Temporary folders, small files and PNG pictures for the front-end tests.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace screens_testing {

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quintara-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable string; path_ is set only on
        // success, which keeps the destructor from removing anything after a failure.
        if (mkdtemp(pattern.data())) path_ = pattern;
        EXPECT_FALSE(path_.empty()) << "cannot create a temporary folder";
    }
    ~TempDir() {
        // Taking an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& contents) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    ASSERT_TRUE(out.good()) << path;
}

// A plain RGBA picture of width x height pixels.
inline void writePng(const std::string& path, int width, int height) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 40, 40, 255));
    int saved = IMG_SavePNG(surface, path.c_str());
    // Freed before the check, because a failing ASSERT returns at once and would leak the surface.
    SDL_FreeSurface(surface);
    ASSERT_EQ(saved, 0) << IMG_GetError();
}

}  // namespace screens_testing
