// Where the host looks for its assets: the build tree's assets/ folder above the program, or
// share/quintara of the prefix it is installed under. Layouts are built in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "apps/host/Host.h"

namespace fs = std::filesystem;

namespace {

class AssetLookupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("quintara-lookup-" + std::to_string(::getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    // Creates <root>/<dir>/res/en.json and returns <root>/<dir>.
    fs::path assetsAt(const std::string& dir) {
        fs::create_directories(root_ / dir / "res");
        std::ofstream(root_ / dir / "res" / "en.json") << "{}";
        return root_ / dir;
    }
    fs::path root_;
};

TEST_F(AssetLookupTest, FindsTheBuildTreeAndInstalledLayouts) {
    struct Case {
        const char* assets;  // where res/en.json is put, under the root
        const char* exe;     // the program, under the root
    } cases[] = {
        {"build/release/assets", "build/release/apps/quintara/quintara"},
        {"usr/share/quintara", "usr/games/quintara"},
        {"usr/share/quintara", "usr/bin/quintara"},
        {"opt/q/share/quintara", "opt/q/bin/quintara"},
    };
    for (const Case& c : cases) {
        fs::remove_all(root_);
        fs::path expected = assetsAt(c.assets);
        EXPECT_EQ(host::findAssetDir((root_ / c.exe).string()), expected.string()) << c.exe;
    }
}

TEST_F(AssetLookupTest, NothingFoundWithoutTheLanguageFile) {
    // A share/quintara folder without the game's files is somebody else's.
    fs::create_directories(root_ / "usr" / "share" / "quintara" / "res");
    EXPECT_EQ(host::findAssetDir((root_ / "usr" / "games" / "quintara").string()), "");
}

TEST_F(AssetLookupTest, TheNearestLayoutWins) {
    fs::path inner = assetsAt("a/b/assets");
    assetsAt("assets");
    EXPECT_EQ(host::findAssetDir((root_ / "a" / "b" / "c" / "quintara").string()), inner.string());
}

}  // namespace
