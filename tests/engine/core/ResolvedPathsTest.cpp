// Asset names found once are not looked up on disk again, until the search paths change;
// names not found, and files outside the asset folder, are looked up every time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/media/ResolvedPaths.h"
#include "engine/storage/FileUtils.h"

namespace qe {
namespace {

namespace fs = std::filesystem;

// lookups() counts searches on disk, which makes visible whether an answer came from memory. The
// same name exists in the set folder and in the root with different contents.
TEST(ResolvedPathsTest, FoundNamesAreKeptUntilTheSearchPathsChange) {
    const fs::path root = fs::temp_directory_path() / ("resolved-" + std::to_string(getpid()));
    fs::create_directories(root / "i77" / "UI");
    fs::create_directories(root / "UI");
    std::ofstream(root / "i77" / "UI" / "a.png") << "set";
    std::ofstream(root / "UI" / "a.png") << "root";
    std::ofstream(root / "outside.png") << "data";
    auto& fu = FileUtils::getInstance();
    const std::string oldRoot = fu.getAssetRoot();
    const auto oldPaths = fu.getSearchPaths();
    fu.setAssetRoot(root.string());
    fu.setSearchPaths({"i77"});

    ResolvedPaths paths;
    const std::string inSet = (root / "i77" / "UI" / "a.png").string();
    EXPECT_EQ(paths.resolve("UI/a.png"), inSet);
    EXPECT_EQ(paths.resolve("UI/a.png"), inSet);
    EXPECT_EQ(paths.lookups(), 1u);

    // With the file gone and the search paths changed, a remembered answer would be wrong. The
    // second lookup falls through to the copy in the root.
    fs::remove(root / "i77" / "UI" / "a.png");
    fu.setSearchPaths({"fonts"});
    EXPECT_EQ(paths.resolve("UI/a.png"), (root / "UI" / "a.png").string());
    EXPECT_EQ(paths.lookups(), 2u);

    // A miss is not remembered, so two calls raise the count from 2 to 4, and a file that appears
    // later can be found.
    EXPECT_EQ(paths.resolve("UI/none.png"), "");
    EXPECT_EQ(paths.resolve("UI/none.png"), "");
    EXPECT_EQ(paths.lookups(), 4u);

    const std::string absolute = (root / "outside.png").string();
    EXPECT_EQ(paths.resolve(absolute), absolute);
    // Deleting the file shows that its path was not kept: a remembered answer would still be
    // returned here.
    fs::remove(absolute);
    EXPECT_EQ(paths.resolve(absolute), "");

    // FileUtils is shared by the whole process, so later tests need the old root and paths back.
    fu.setAssetRoot(oldRoot);
    fu.setSearchPaths(oldPaths);
    fs::remove_all(root);
}

}  // namespace
}  // namespace qe
