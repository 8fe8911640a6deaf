/*
 * Runs the game once per test program and gives the tests their ways to drive and watch it. Taps,
 * typing, searches and the passing of time go as JSON lines through `command` to the host's
 * driver, and the JSON reply tells how they went. Java calls and sounds are instead read by
 * draining what was recorded since the last drain. Settings, shared data and the running scene
 * outlive a test, so `SecondaryTest::reset` sets known values and ends in `freshMenu`.
 * `GameEnvironment` must be registered with GoogleTest before the tests run, because `command`
 * uses its host unchecked.
 */
#pragma once
// The whole game in this process on a fresh data folder (with its own deployment settings) and
// the scripted Java side; each test starts from a new main menu and opens the screen it needs
// on top of it, as the screen's opener does.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/host/Host.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/media/Audio.h"
#include "engine/platform/Platform.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXSharedData.h"
#include "game/online/ParseBridge.h"
#include "game/screens/KXMainMenu.h"
#include "game/screens/LanguageManager.h"
#include "game/screens/ScreenOpener.h"
#include "services/scripted/ScriptedJava.h"

namespace secondary_testing {

// The addresses of the deployment that the tests expect back.
inline constexpr const char* kSettingsJson = R"({
  "storePageUrl": "https://store.test/quintara",
  "makerSiteUrl": "https://maker.test/",
  "makerFacebookUrl": "https://maker.test/facebook",
  "makerTwitterUrl": "https://maker.test/twitter",
  "tutorialVideoUrl": "https://maker.test/tutorial"
})";

class GameEnvironment : public ::testing::Environment {
  public:
    // With "offscreen", `SetUp` also installs a renderer of this width and height; the default
    // "none" leaves that step out.
    GameEnvironment(int width = 1136, int height = 640, std::string renderer = "none")
        : width_(width), height_(height), renderer_(std::move(renderer)) {}
    void SetUp() override;
    // The director is reset while the host still exists, then the host goes, and its data folder
    // last. The error code keeps a failed removal from throwing.
    void TearDown() override {
        qe::Director::getInstance().reset();
        host.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }
    // Static, so that the free helpers below reach the running game without being handed the
    // environment. Null before `SetUp` and after `TearDown`.
    static inline std::unique_ptr<host::Host> host;
    static inline std::string dataDir;

  private:
    int width_, height_;
    std::string renderer_;
};

// The line is sent as it stands, so a caller that builds it by joining strings must itself keep
// quotes and backslashes valid JSON. Parsing copies the strings into the document, which therefore
// outlives the driver's reply text.
inline rapidjson::Document command(const std::string& line) {
    rapidjson::Document d;
    d.Parse(GameEnvironment::host->driver().handleLine(line).c_str());
    return d;
}

// Moves the game on by this many seconds of its own time. `std::to_string` keeps six decimals, so
// 1.0 / 60 is sent as 0.016667. A failed assertion leaves this helper only; the calling test runs
// on.
inline void advance(double seconds) {
    auto reply = command(R"({"cmd":"advance","seconds":)" + std::to_string(seconds) + "}");
    ASSERT_TRUE(reply["ok"].GetBool());
}

// The world position of a node's centre.
inline qe::Vec2 centreOf(const qe::Node* n) {
    // The box starts at 0,0 in the node's own space, and the world transform then brings in the
    // position and scale of the node and its parents.
    qe::Rect box =
        qe::applyToRect(n->getNodeToWorldTransform(),
                        qe::Rect(0, 0, n->getContentSize().width, n->getContentSize().height));
    return {box.getMidX(), box.getMidY()};
}
inline qe::Rect worldBox(const qe::Node* n) {
    return qe::applyToRect(n->getNodeToWorldTransform(),
                           qe::Rect(0, 0, n->getContentSize().width, n->getContentSize().height));
}

// A touch that begins and ends at a point, through the real touch dispatch.
inline bool tapAt(qe::Vec2 p) {
    return command(R"({"cmd":"tap","x":)" + std::to_string(p.x) + R"(,"y":)" + std::to_string(p.y) +
                   "}")["ok"]
        .GetBool();
}
// A null node gives false, so a lookup can be passed straight in and a missing node fails the
// test's assertion instead of crashing.
inline bool tapNode(const qe::Node* n) {
    return n && tapAt(centreOf(n));
}
// Taps the first visible node with `picture`; false when none is on show.
inline bool tapPicture(const std::string& picture, int index = 0) {
    // `index` picks among several matches, counted from 0. The picture name goes into the JSON
    // unescaped.
    return command(R"({"cmd":"tap","picture":")" + picture + R"(","index":)" +
                   std::to_string(index) + "}")["ok"]
        .GetBool();
}
// Counts the nodes the driver finds with `field` equal to `value`. A refused command also gives 0,
// so a check that something is absent can't tell the two apart.
inline int countOnShow(const std::string& field, const std::string& value) {
    rapidjson::Document q;
    rapidjson::Value sel(rapidjson::kObjectType);
    q.SetObject();
    q.AddMember("cmd", "find", q.GetAllocator());
    q.AddMember(rapidjson::Value(field.c_str(), q.GetAllocator()),
                rapidjson::Value(value.c_str(), q.GetAllocator()), q.GetAllocator());
    // Written by the JSON writer, not joined by hand, because a label's text may hold quotes or
    // line breaks that need escaping.
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    q.Accept(w);
    auto r = command(buf.GetString());
    return r["ok"].GetBool() ? static_cast<int>(r["nodes"].Size()) : 0;
}
inline bool pictureOnShow(const std::string& picture) {
    return countOnShow("picture", picture) > 0;
}
inline bool textOnShow(const std::string& text) {
    return countOnShow("text", text) > 0;
}
// Types into the focused edit box (a line break is the return key).
inline bool type(const std::string& text) {
    rapidjson::Document q;
    q.SetObject();
    q.AddMember("cmd", "type", q.GetAllocator());
    q.AddMember("text", rapidjson::Value(text.c_str(), q.GetAllocator()), q.GetAllocator());
    // The writer turns a line break in `text` into an escape, which keeps the command on one line.
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    q.Accept(w);
    return command(buf.GetString())["ok"].GetBool();
}

// Empties the record: a second call returns just what was made in between, so keep the result if
// several checks need it.
inline std::vector<services::RecordedCall> javaCalls() {
    return services::ScriptedJava::getInstance().drainCalls();
}
// The argument lists (JSON) of the calls of `method` in `calls`.
inline std::vector<std::string> argsOf(const std::vector<services::RecordedCall>& calls,
                                       const std::string& method) {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.method == method) out.push_back(c.argsJson);
    return out;
}
inline std::vector<qe::SoundRecord> sounds() {
    return qe::AudioEngine::getInstance().drainRecords();
}
// Keeps the order of play and repeats, so a test can compare the whole list. Music and actions
// other than "play" are left out.
inline std::vector<std::string> effectFiles(const std::vector<qe::SoundRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records)
        if (r.kind == "effect" && r.action == "play") out.push_back(r.file);
    return out;
}
// True when `text` occurs anywhere within one of the lines; it needn't be the whole line.
inline bool logged(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

inline KXSharedData* shared() {
    return KXSharedData::getSharedInstance();
}
inline qe::KeyValueStore& store() {
    return qe::KeyValueStore::getInstance();
}
inline std::string text(const std::string& key) {
    return LanguageManager::getInstance()->getStringForKey(key);
}
inline const char* languageName(bool arabic) {
    return arabic ? "Arabic" : "English";
}

// A new main menu on show, its entry animations over; calls, logs, sounds and message boxes
// made so far are dropped.
inline KXMainMenu* freshMenu() {
    auto& d = qe::Director::getInstance();
    // The first call of the program finds no running scene and has to start one; later calls
    // replace the scene of the test before.
    if (d.getRunningScene())
        d.replaceScene(KXMainMenu::scene());
    else
        d.runWithScene(KXMainMenu::scene());
    // Time passes before the draining below, so that whatever the entry animations record is
    // dropped too.
    advance(3);
    javaCalls();
    qe::drainLogLines();
    qe::drainMessageBoxes();
    sounds();
    return KXMainMenu::getInstance();
}

template <class T>
T* open(const std::string& name) {
    // Gives nullptr both when no screen was opened and when it isn't a `T`, so callers check the
    // result before use.
    return dynamic_cast<T*>(openSecondaryScreen(name));
}

// Each test starts in English with effects and music on, full volume and no counters.
class SecondaryTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(false); }
    // Static and callable in the middle of a test, for instance to go through both languages in a
    // loop. It replaces the menu, so node pointers taken before it must not be used afterwards.
    static void reset(bool arabic) {
        store().setBoolForKey("LANGUAGE", arabic);
        store().setBoolForKey("SOUND_EFFECTS", true);
        store().setBoolForKey("BG_MUSIC", true);
        store().setFloatForKey("0", 1.0f);
        for (const char* key : {"xp", "coins", "TEN_SEQ_MATCH_VS_OPO", "TEN_SEQ_MATCH_VS_COMP",
                                "TWENTY_OFFLINE_MATCHES", "TWENTY_ONLINE_MATCHES"})
            store().setIntegerForKey(key, 0);
        store().flush();
        shared()->volume = 1.0f;
        shared()->gameMode.clear();
        shared()->isAutoPilot = false;
        shared()->isRoomMatch = false;
        // Comes after LANGUAGE is stored and before the menu is built, so that the new menu and
        // `text` use the language asked for.
        LanguageManager::getInstance()->updateLanguage();
        freshMenu();
    }
};

// The steps depend on each other: folder, settings file, configured host, automation commands and
// renderer, then launch. A failed assertion ends the method there.
inline void GameEnvironment::SetUp() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quintara-secondary-XXXXXX").string();
    // `mkdtemp` replaces the six X in place, so `pattern` holds the real folder name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dataDir = pattern;
    {
        // The inner block closes the stream, which writes the file out before the host is
        // configured with this folder.
        std::ofstream settings(dataDir + "/settings.json");
        settings << kSettingsJson;
    }
    host::Options o;
    o.headless = true;
    o.automation = true;
    // A fixed seed, so that runs don't differ by their random numbers.
    o.seed = 11;
    o.dataDir = dataDir;
    o.assetDir = QUINTARA_ASSETS;
    o.deviceLanguage = "en";
    o.renderer = renderer_;
    o.screenWidth = width_;
    o.screenHeight = height_;
    host = std::make_unique<host::Host>();
    std::string error;
    ASSERT_TRUE(host->configure(o, error)) << error;
    registerScreenAutomation(host->driver());
    if (renderer_ == "offscreen") host->setRenderer(qe::makeOffscreenRenderer(width_, height_));
    ASSERT_TRUE(host->launch());
    qe::setLogToStderr(false);
}

}  // namespace secondary_testing
