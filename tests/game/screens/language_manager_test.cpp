/*
 * Runs LanguageManager against a real key-value store and real JSON files in temporary folders,
 * checking which text a key gives, which language file is loaded and what gets logged. The fixture
 * gives every test an English and an Arabic file, the device language "en" and a drained log.
 * Tests then change flags, device language or files before calling init() or updateLanguage(),
 * since those calls act on them. Store, file lookup, device language and log are process-wide, so
 * a test drains the log just before the calls whose lines it counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/Platform.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "game/screens/LanguageManager.h"
#include "screens_test_support.h"

namespace {

using screens_testing::TempDir;
using screens_testing::writeFile;

// The " (en)" endings make a found text differ from its key, because a failed lookup gives back
// the key itself. The trailing spaces, the repeated keys and the number under the first "Count"
// are deliberate, so an editor must not tidy them away.
const char* const kEnglish = R"json({
  "Settings": "Settings (en)",
  "Background Music ": "Background Music (en)",
  "Volume ": "Volume (en)",
  "you can't send\n empty field": "you can't send\n empty field (en)",
  "Dup": "first",
  "UI/back.png": "UI/back.png",
  "Dup": "second",
  "Count": 5,
  "Count": "five"
})json";

// Has no "Volume " or "Count", so a lookup in Arabic can show that the English texts are not used
// as a fallback.
const char* const kArabic = R"json({
  "Settings": "الإعدادات",
  "UI/back.png": "UI/ar/back.png",
  "Dup": "الأول",
  "Dup": "الثاني"
})json";

size_t countLines(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

class LanguageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qe::KeyValueStore::getInstance().open(storeDir.path());
        auto& files = qe::FileUtils::getInstance();
        files.setAssetRoot(assets.path());
        files.setSearchPaths({});
        writeFile(assets.file("res/en.json"), kEnglish);
        writeFile(assets.file("res/ar.json"), kArabic);
        qe::setDeviceLanguage("en");
        qe::drainLogLines();
    }
    void TearDown() override { qe::setDeviceLanguage(""); }

    // The flags as a later run reads them from disk.
    std::optional<bool> persisted(const std::string& key) {
        auto& store = qe::KeyValueStore::getInstance();
        // Opening the same folder again makes the store read its files, so a value that was only
        // set in memory does not pass as saved.
        store.open(storeDir.path());
        // Keeps a key that was never written apart from a stored false: comparing the result with
        // false fails for a missing key.
        if (!store.getValue(key)) return std::nullopt;
        return store.getBoolForKey(key);
    }

    TempDir assets, storeDir;
};

TEST_F(LanguageTest, KeysMatchExactBytesAndTheFirstDuplicateWins) {
    LanguageManager manager;
    manager.init();
    struct Case {
        std::string key, text;
    };
    // Where text equals key, the lookup is expected to fail: "Volume" lacks the trailing space of
    // the stored "Volume " and so comes back unchanged.
    const Case cases[] = {
        {"Background Music ", "Background Music (en)"},
        {"Background Music", "Background Music"},
        {"Volume ", "Volume (en)"},
        {"Volume", "Volume"},
        {" Volume ", " Volume "},
        {"Settings", "Settings (en)"},
        {"settings", "settings"},
        {"you can't send\n empty field", "you can't send\n empty field (en)"},
        {"Dup", "first"},
        {"Count", "Count"},  // the first "Count" holds no text
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.getStringForKey(c.key), c.text) << '"' << c.key << '"';
}

// A language file nested 100,000 deep (res/en.json, res/ar.json) is refused, not recursed into.
TEST_F(LanguageTest, DeeplyNestedFilesAreRefusedWithOneLine) {
    LanguageManager manager;
    std::string deepObjects;
    // None of these objects is ever closed. The expected log line names the depth, so the refusal
    // must come from the nesting and not from the missing end.
    for (int i = 0; i < 100000; ++i) deepObjects += "{\"Settings\":";
    // Covers both kinds of nesting: arrays inside one object, then objects inside objects.
    for (const std::string& text :
         {"{\"Settings\":" + std::string(100000, '[') + "}", deepObjects}) {
        qe::drainLogLines();
        EXPECT_FALSE(manager.loadFromString(text, "res/en.json"));
        EXPECT_FALSE(manager.hasTexts());
        auto lines = qe::drainLogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("res/en.json"), std::string::npos);
        EXPECT_NE(lines[0].find("nested deeper"), std::string::npos) << lines[0];
        EXPECT_EQ(manager.getStringForKey("Settings"), "Settings");
    }
}

TEST_F(LanguageTest, LoadFromStringComparesRawBytes) {
    LanguageManager manager;
    ASSERT_TRUE(manager.loadFromString(R"({"a\u0000b": "with nul", "a": "plain", "é": "e acute"})",
                                       "inline"));
    // The explicit length 3 is needed: built from the literal alone, the string would end at the
    // zero byte and match "a" instead.
    EXPECT_EQ(manager.getStringForKey(std::string("a\0b", 3)), "with nul");
    EXPECT_EQ(manager.getStringForKey("a"), "plain");
    EXPECT_EQ(manager.getStringForKey("\xc3\xa9"), "e acute");
    EXPECT_EQ(manager.getStringForKey("e\xcc\x81"), "e\xcc\x81");  // the same letter, other bytes
    EXPECT_EQ(manager.getLanguageFile(), "inline");
}

TEST_F(LanguageTest, MissingKeyGivesTheKeyAndOneLogLinePerLoad) {
    LanguageManager manager;
    manager.init();
    qe::drainLogLines();
    EXPECT_EQ(manager.getStringForKey("Nope"), "Nope");
    EXPECT_EQ(manager.getStringForKey("Nope"), "Nope");
    EXPECT_EQ(manager.getStringForKey("Other"), "Other");
    auto lines = qe::drainLogLines();
    EXPECT_EQ(countLines(lines, R"(Missing text for key "Nope" in res/en.json)"), 1u);
    EXPECT_EQ(countLines(lines, R"(Missing text for key "Other" in res/en.json)"), 1u);
    EXPECT_EQ(lines.size(), 2u);

    // Loading again also forgets which keys were already reported, so "Nope" earns a new line
    // although the file is the same.
    manager.updateLanguage();
    EXPECT_EQ(manager.getStringForKey("Nope"), "Nope");
    EXPECT_EQ(countLines(qe::drainLogLines(), R"(Missing text for key "Nope" in res/en.json)"), 1u);
}

TEST_F(LanguageTest, FirstRunTakesTheDeviceLanguage) {
    struct Case {
        const char* device;
        bool arabic;
    };
    for (Case c : {Case{"ar", true}, Case{"en", false}, Case{"fr", false}}) {
        SCOPED_TRACE(c.device);
        auto& store = qe::KeyValueStore::getInstance();
        // The store outlives each round, so both flags must go, or the second and third device
        // languages would meet an already made choice and be ignored.
        store.deleteValueForKey("LANGUAGE");
        store.deleteValueForKey("LANGUAGE_ALREADY_SETTED");
        store.flush();
        qe::setDeviceLanguage(c.device);

        LanguageManager manager;
        manager.init();
        EXPECT_EQ(store.getBoolForKey("LANGUAGE"), c.arabic);
        EXPECT_TRUE(store.getBoolForKey("LANGUAGE_ALREADY_SETTED"));
        EXPECT_EQ(manager.getLanguageFile(), c.arabic ? "res/ar.json" : "res/en.json");
        EXPECT_EQ(manager.getStringForKey("Settings"), c.arabic ? "الإعدادات" : "Settings (en)");
        // persisted() reopens the store, so it comes after the checks of the values held in
        // memory.
        EXPECT_EQ(persisted("LANGUAGE"), c.arabic);
        EXPECT_EQ(persisted("LANGUAGE_ALREADY_SETTED"), true);
    }
}

TEST_F(LanguageTest, LaterRunsKeepTheStoredChoice) {
    struct Case {
        bool storedArabic;
        const char* device;
    };
    // Stored choice and device language disagree in both rows, so the loaded file shows which of
    // them won.
    for (Case c : {Case{false, "ar"}, Case{true, "en"}}) {
        SCOPED_TRACE(c.device);
        auto& store = qe::KeyValueStore::getInstance();
        store.setBoolForKey("LANGUAGE", c.storedArabic);
        store.setBoolForKey("LANGUAGE_ALREADY_SETTED", true);
        store.flush();
        qe::setDeviceLanguage(c.device);

        LanguageManager manager;
        manager.init();
        EXPECT_EQ(store.getBoolForKey("LANGUAGE"), c.storedArabic);
        EXPECT_EQ(manager.getStringForKey("UI/back.png"),
                  c.storedArabic ? "UI/ar/back.png" : "UI/back.png");
    }
}

TEST_F(LanguageTest, UpdateLanguageFollowsTheFlag) {
    auto& store = qe::KeyValueStore::getInstance();
    store.setBoolForKey("LANGUAGE", false);
    // Marks the choice as made, so init() goes by the LANGUAGE flag and not by the device.
    store.setBoolForKey("LANGUAGE_ALREADY_SETTED", true);
    LanguageManager manager;
    manager.init();
    std::string drawn = manager.getStringForKey("Dup");

    store.setBoolForKey("LANGUAGE", true);
    manager.updateLanguage();
    EXPECT_EQ(manager.getStringForKey("Dup"), "الأول");
    EXPECT_EQ(manager.getStringForKey("Volume "), "Volume ");  // only the English file has it
    EXPECT_EQ(drawn, "first");

    store.setBoolForKey("LANGUAGE", false);
    manager.updateLanguage();
    EXPECT_EQ(manager.getStringForKey("Dup"), "first");
    // The test never flushes the store itself, so this also checks that the flag had reached the
    // disk by now.
    EXPECT_EQ(persisted("LANGUAGE"), false);
}

TEST_F(LanguageTest, UnusableFileGivesOneLogLineAndKeys) {
    struct Case {
        const char* name;
        std::optional<std::string> contents;  // none: no file
    };
    const Case cases[] = {
        {"missing", std::nullopt},         {"empty", ""},
        {"cut short", R"({"Settings": )"}, {"array", R"(["Settings"])"},
        {"string", R"("Settings")"},       {"trailing text", R"({"Settings": "x"} more)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp() wrote a good file, which must go for the "missing" row; removing a file that is
        // already absent is no error.
        std::filesystem::remove(assets.file("res/en.json"));
        if (c.contents) writeFile(assets.file("res/en.json"), *c.contents);
        LanguageManager manager;
        // Starts from working texts, so the later hasTexts() check proves that a failed reload
        // drops the old ones instead of keeping them.
        ASSERT_TRUE(manager.loadFromString(kEnglish, "inline"));
        qe::drainLogLines();

        manager.updateLanguage();
        // Drained before the lookup below, which may log a missing key and would spoil the count
        // of one.
        auto lines = qe::drainLogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("res/en.json"), std::string::npos) << lines[0];
        EXPECT_FALSE(manager.hasTexts());
        EXPECT_EQ(manager.getStringForKey("Settings"), "Settings");
    }
}

TEST_F(LanguageTest, SingletonSetsItselfUpOnFirstUse) {
    // Must come before the first getInstance() call in the process, since the instance sets itself
    // up only then; a test that used it earlier would fix the language too soon.
    qe::setDeviceLanguage("ar");
    LanguageManager* manager = LanguageManager::getInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(LanguageManager::getInstance(), manager);
    EXPECT_TRUE(qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE_ALREADY_SETTED"));
    EXPECT_EQ(manager->getStringForKey("Settings"), "الإعدادات");
}

}  // namespace
