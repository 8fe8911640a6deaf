/*
 * Runs the storage classes against real folders under the temporary directory: flushing and
 * reopening the key-value store, damage and sudden death of the writing process, plist parsing and
 * writing, and the order of asset search. The store and the file helper are shared instances, so a
 * test first points them at a folder of its own. Opening the store again makes it read from disk,
 * which is how the tests see what a flush wrote. Where log lines are counted, earlier ones are
 * drained first.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <set>
#include <string>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/Plist.h"

using namespace qe;
namespace fs = std::filesystem;

namespace {

// The process id keeps runs side by side apart. Ids are reused, so whatever an earlier run left
// under the same name is removed first.
fs::path freshDir(const std::string& name) {
    fs::path p =
        fs::temp_directory_path() / ("quintara-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

}  // namespace

TEST(KeyValueStoreTest, TypedValuesSurviveAFlushAndReopen) {
    fs::path dir = freshDir("kv");
    auto& kv = KeyValueStore::getInstance();
    kv.open(dir.string());
    kv.setBoolForKey("BG_MUSIC", true);
    kv.setIntegerForKey("coins", 150);
    kv.setFloatForKey("0", 0.37f);
    // The file is XML, so these characters come back only if they are escaped on writing.
    kv.setStringForKey("MODE_SELECTED", "ZoomTwo <&>");
    ASSERT_TRUE(kv.flush());
    // Reopening replaces what is in memory with the file's contents; without it the checks would
    // pass even if nothing had been written.
    kv.open(dir.string());
    EXPECT_TRUE(kv.getBoolForKey("BG_MUSIC"));
    EXPECT_EQ(kv.getIntegerForKey("coins"), 150);
    EXPECT_FLOAT_EQ(kv.getFloatForKey("0"), 0.37f);
    // The float must be written as its short decimal. 0.37f widened to double is about
    // 0.370000005, which would fail here, while the text 0.37 reads back as 0.37.
    EXPECT_DOUBLE_EQ(kv.getValue("0")->asDouble(), 0.37);
    EXPECT_EQ(kv.getStringForKey("MODE_SELECTED"), "ZoomTwo <&>");
    EXPECT_EQ(kv.getIntegerForKey("missing", 7), 7);
    EXPECT_FALSE(kv.getValue("missing").has_value());
    fs::remove_all(dir);
}

TEST(KeyValueStoreTest, DamagedFileIsKeptAsideAndItsCutEntryDropped) {
    fs::path dir = freshDir("kvbad");
    // The text breaks off inside the closing tag. The number 5 is already there, but an entry that
    // does not end is not believed, so coins reads as the default 0.
    std::ofstream(dir / KeyValueStore::kFileName)
        << "<store><entry key=\"coins\" type=\"int\">5</entr";
    drainLogLines();
    auto& kv = KeyValueStore::getInstance();
    kv.open(dir.string());
    EXPECT_EQ(kv.getIntegerForKey("coins"), 0);
    auto lines = drainLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("damaged"), std::string::npos);
    int setAside = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".damaged-") != std::string::npos) ++setAside;
    EXPECT_EQ(setAside, 1);
    fs::remove_all(dir);
}

// A process killed in the middle of flushing leaves the previous file or the new one, whole.
TEST(KeyValueStoreTest, KilledDuringFlushLeavesAWholeFile) {
    // All rounds share one folder, so a later child opens the file that an earlier, killed one
    // left behind.
    fs::path dir = freshDir("kvkill");
    // The wait before the kill grows from 3 ms to 21.7 ms, so the kill lands at different points
    // of opening, writing and renaming.
    for (int round = 0; round < 12; ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto& kv = KeyValueStore::getInstance();
            kv.open(dir.string());
            std::string big(4000, 'x');
            // The child never leaves this loop; only the signal ends it. A generation writes the
            // same number into all 200 values, about 800 KB in total, so a flush takes long enough
            // to be interrupted.
            for (int gen = 0;; ++gen) {
                for (int k = 0; k < 200; ++k)
                    kv.setStringForKey("k" + std::to_string(k), std::to_string(gen) + big);
                kv.flush();
            }
        }
        ::usleep(static_cast<useconds_t>(3000 + round * 1700));
        ::kill(pid, SIGKILL);
        // Waiting for the child to be gone ensures that nobody still writes the file while it is
        // read.
        int status = 0;
        ::waitpid(pid, &status, 0);
        fs::path file = dir / KeyValueStore::kFileName;
        if (!fs::exists(file)) continue;  // killed before the first rename
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(file.c_str())) << "round " << round;
        std::set<std::string> generations;
        size_t entries = 0;
        for (auto e : doc.child("store").children("entry")) {
            std::string v = e.text().get();
            // The part before the first x is the generation, so "12xxx" gives "12". Two different
            // numbers in one file would mean that two flushes were mixed.
            generations.insert(v.substr(0, v.find('x')));
            ++entries;
        }
        EXPECT_EQ(entries, 200u) << "round " << round;
        EXPECT_EQ(generations.size(), 1u) << "round " << round;
    }
    fs::remove_all(dir);
}

TEST(PlistTest, ReadsNestedDictionariesAndArrays) {
    const char* xml = R"(<?xml version="1.0"?><plist version="1.0"><dict>
      <key>BoardCards</key><array><string>j</string><string>s 2</string></array>
      <key>n</key><integer>42</integer><key>r</key><real>0.5</real><key>t</key><true/>
      <key>inner</key><dict><key>a</key><string>b</string></dict>
      <key>n</key><integer>7</integer>
    </dict></plist>)";
    PlistResult r = parsePlistDict(xml);
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.map.at("BoardCards").asValueVector().size(), 2u);
    EXPECT_EQ(r.map.at("BoardCards").asValueVector()[1].asString(), "s 2");
    EXPECT_EQ(r.map.at("n").asInt(), 42);  // the first of a repeated key
    EXPECT_DOUBLE_EQ(r.map.at("r").asDouble(), 0.5);
    EXPECT_TRUE(r.map.at("t").asBool());
    EXPECT_EQ(r.map.at("inner").asValueMap().at("a").asString(), "b");
    // Writing the map and parsing it again checks that the writer and the parser agree on nested
    // dictionaries.
    PlistResult again = parsePlistDict(writePlistDict(r.map));
    EXPECT_EQ(again.map.at("inner").asValueMap().at("a").asString(), "b");
}

TEST(PlistTest, BadInputGivesAnEmptyMapAndAReason) {
    std::string deep = "<plist><dict>";
    for (int i = 0; i < 100; ++i) deep += "<key>k</key><dict>";
    // Among the rows are a key without a value, a value without a key, a root that is no
    // dictionary, an unknown element and text that breaks off. Parsing is all or nothing: entries
    // read before the error must not be returned.
    const std::string cases[] = {
        "",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><array/></plist>",
        "<plist><dict><string>x</string></dict></plist>",
        "<plist><dict><key>a</key><blob/></dict></plist>",
        "<plist><dict><key>a</key><string>b</str",
        deep,
    };
    for (const auto& xml : cases) {
        PlistResult r = parsePlistDict(xml);
        EXPECT_TRUE(r.map.empty()) << xml.substr(0, 40);
        EXPECT_FALSE(r.error.empty()) << xml.substr(0, 40);
    }
}

TEST(FileUtilsTest, SearchPathsComeBeforeTheRootAndMissingFilesLogOnce) {
    fs::path root = freshDir("assets");
    fs::create_directories(root / "i77" / "UI");
    fs::create_directories(root / "UI");
    std::ofstream(root / "i77" / "UI" / "a.png") << "set";
    std::ofstream(root / "UI" / "a.png") << "root";
    std::ofstream(root / "UI" / "b.png") << "root";
    auto& fu = FileUtils::getInstance();
    std::string oldRoot = fu.getAssetRoot();
    auto oldPaths = fu.getSearchPaths();
    fu.setAssetRoot(root.string());
    // The folders are tried in order and the root comes last, so a.png is taken from i77 although
    // the root has one too, and b.png is still found in the root.
    fu.setSearchPaths({"i77", "fonts"});
    EXPECT_EQ(fu.getStringFromFile("UI/a.png"), "set");
    EXPECT_EQ(fu.getStringFromFile("UI/b.png"), "root");
    EXPECT_EQ(fu.fullPathForFilename("UI/none.png"), "");
    // Anything the lookups above logged is dropped, so the single line expected next belongs to
    // the missing plist.
    drainLogLines();
    EXPECT_TRUE(fu.getValueMapFromFile("card.plist").empty());
    EXPECT_EQ(drainLogLines().size(), 1u);
    // The helper is shared by the process, and its root is about to be deleted, so the old
    // settings go back first.
    fu.setAssetRoot(oldRoot);
    fu.setSearchPaths(oldPaths);
    fs::remove_all(root);
}
