/*
 * Drives one running game through JSON command lines and through its own singletons.
 * GameEnvironment launches the host before the first test and takes it down after the last;
 * command() passes a line to that host's driver, and the helpers for time, taps, searches and Java
 * callbacks build on it. Stored keys, shared data and recorded calls outlive a single test, so
 * FrontEndTest resets the main ones before each. It puts no menu on show: a test sets its own keys
 * first and then calls freshMenu(), which also empties the records.
 */
#pragma once
// The whole game in this process, launched once per test program on a fresh data folder with
// the scripted Java side: each test starts from a new main menu with the keys it needs.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/host/Host.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/media/Audio.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Scene.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXSharedData.h"
#include "game/screens/KXMainMenu.h"
#include "game/screens/LanguageManager.h"
#include "services/scripted/ScriptedJava.h"

namespace frontend_testing {

// The host and its folder are static so that the free helper functions can reach them without an
// environment object.
class GameEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable
        // string and becomes the folder's path afterwards.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quintara-frontend-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dataDir = pattern;
        host::Options o;
        o.headless = true;
        o.automation = true;
        o.seed = 7;
        o.dataDir = dataDir;
        o.assetDir = QUINTARA_ASSETS;
        o.deviceLanguage = "en";
        o.renderer = "none";
        host = std::make_unique<host::Host>();
        std::string error;
        ASSERT_TRUE(host->configure(o, error)) << error;
        ASSERT_TRUE(host->launch());
        qe::setLogToStderr(false);
    }
    void TearDown() override {
        // The director is reset first, so that its scenes are released while the host still
        // exists.
        qe::Director::getInstance().reset();
        host.reset();
        // With an error code, remove_all does not throw, and a folder that cannot be deleted does
        // not fail the tests.
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }
    static inline std::unique_ptr<host::Host> host;
    static inline std::string dataDir;
};

// Registers the environment before main runs.
inline ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GameEnvironment());

// Parse copies the text into the document, so the reply string may go away at the end of the
// statement while the returned document stays valid.
inline rapidjson::Document command(const std::string& line) {
    rapidjson::Document d;
    d.Parse(GameEnvironment::host->driver().handleLine(line).c_str());
    return d;
}

// Returns nothing because the fatal gtest assertions need a void function. A failure leaves only
// this helper; the calling test runs on.
inline void advance(double seconds) {
    auto reply = command(R"({"cmd":"advance","seconds":)" + std::to_string(seconds) + "}");
    ASSERT_TRUE(reply["ok"].GetBool());
}

// Taps the centre of the first visible node with `picture`; false when none is on show.
inline bool tapPicture(const std::string& picture) {
    return command(R"({"cmd":"tap","picture":")" + picture + R"("})")["ok"].GetBool();
}
inline void tapAt(float x, float y) {
    command(R"({"cmd":"tap","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}");
}
// The world position of a node's centre.
inline qe::Vec2 centreOf(qe::Node* n) {
    // The box is taken through the node's whole chain of parents, so the centre is right for
    // nested and scaled nodes too.
    qe::Rect box =
        qe::applyToRect(n->getNodeToWorldTransform(),
                        qe::Rect(0, 0, n->getContentSize().width, n->getContentSize().height));
    return {box.getMidX(), box.getMidY()};
}
inline bool onShow(const std::string& picture) {
    auto r = command(R"({"cmd":"find","picture":")" + picture + R"("})");
    return r["ok"].GetBool() && r["nodes"].Size() > 0;
}

// The arguments are pasted in unquoted, so argsJson must itself be valid JSON, such as "[]" for
// none.
inline void javaCallback(const std::string& name, const std::string& argsJson) {
    auto r = command(R"({"cmd":"java.callback","name":")" + name + R"(","args":)" + argsJson + "}");
    ASSERT_TRUE(r["ok"].GetBool()) << name;
}

// Hands out each recorded call once. A test that needs both names and arguments must keep this
// result, since a second read, also through javaMethods(), starts after it.
inline std::vector<services::RecordedCall> javaCalls() {
    return services::ScriptedJava::getInstance().drainCalls();
}
inline std::vector<std::string> javaMethods() {
    std::vector<std::string> names;
    for (auto& c : javaCalls()) names.push_back(c.method);
    return names;
}
inline int count(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

inline KXSharedData* shared() {
    return KXSharedData::getSharedInstance();
}
inline qe::KeyValueStore& store() {
    return qe::KeyValueStore::getInstance();
}

// A new main menu on show, its boxes landed; calls, logs and sounds made so far are dropped.
inline KXMainMenu* freshMenu(double settle = 3) {
    auto& d = qe::Director::getInstance();
    // After the back key the director is asked to end; it is reset here so that a menu can run
    // again.
    if (d.isEndRequested()) d.reset();
    // Replacing needs a scene that is already running; without one, as after a reset, the menu is
    // started as the first.
    if (d.getRunningScene())
        d.replaceScene(KXMainMenu::scene());
    else
        d.runWithScene(KXMainMenu::scene());
    // The default of 3 s outlasts the boxes' flight, which ends about 2.6 s after the start; taps
    // sent earlier could miss them.
    advance(settle);
    javaCalls();
    qe::drainLogLines();
    qe::AudioEngine::getInstance().drainRecords();
    return KXMainMenu::getInstance();
}

// Each test starts in English with effects on and no counters.
class FrontEndTest : public ::testing::Test {
  protected:
    // Writes the store before updateLanguage(), so the language is chosen from the new key.
    // COMPUTER_LEVEL is deleted and not set, which leaves tests with a missing key unless they
    // store a level themselves.
    void SetUp() override {
        store().setBoolForKey("LANGUAGE", false);
        store().setBoolForKey("SOUND_EFFECTS", true);
        store().setIntegerForKey("xp", 0);
        store().setIntegerForKey("coins", 0);
        store().setIntegerForKey("Win", 0);
        store().setIntegerForKey("Lose", 0);
        store().setStringForKey("MODE_SELECTED", "ZOOM_PINCH");
        store().deleteValueForKey("COMPUTER_LEVEL");
        store().flush();
        LanguageManager::getInstance()->updateLanguage();
        shared()->allInvitersData.clear();
        shared()->gameMode.clear();
        shared()->reopenPrivateRooms = false;
        shared()->isProRoom = false;
    }
};

}  // namespace frontend_testing
