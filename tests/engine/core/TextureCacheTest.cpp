// A picture of the writable folder that is replaced while the game runs (a seat's picture
// for the next match) is read again; one that did not change is the same texture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "engine/media/Texture.h"
#include "engine/render/PngWriter.h"
#include "engine/storage/FileUtils.h"

namespace qe {
namespace {

namespace fs = std::filesystem;

void writePicture(const fs::path& path, int width, int height) {
    const std::vector<uint8_t> rgb(static_cast<size_t>(width * height * 3), 0x7f);
    const fs::path tmp = path.string() + ".tmp";
    std::string error;
    ASSERT_TRUE(writePngRgb(tmp.string(), rgb.data(), width, height, width * 3, error)) << error;
    fs::rename(tmp, path);
}

TEST(TextureCacheTest, AReplacedPictureOfTheWritableFolderIsReadAgain) {
    const fs::path dir = fs::temp_directory_path() / ("texture-cache-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto& fu = FileUtils::getInstance();
    const std::string oldWritable = fu.getWritablePath();
    fu.setWritablePath(dir.string());
    const std::string seat = fu.getWritablePath() + "p1.png";

    writePicture(seat, 4, 2);
    Texture2D* first = TextureCache::getInstance().addImage(seat);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPixelsWide(), 4);
    EXPECT_EQ(TextureCache::getInstance().addImage(seat), first) << "unchanged: kept";

    RefPtr<Texture2D> shown(first);  // a sprite still showing the old picture
    writePicture(seat, 3, 5);
    Texture2D* second = TextureCache::getInstance().addImage(seat);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getPixelsWide(), 3);
    EXPECT_EQ(second->getPixelsHigh(), 5);
    EXPECT_EQ(shown->getPixelsWide(), 4);

    fs::remove(seat);
    EXPECT_EQ(TextureCache::getInstance().addImage(seat), nullptr) << "gone: no picture";

    TextureCache::getInstance().removeAll();
    fu.setWritablePath(oldWritable);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qe
