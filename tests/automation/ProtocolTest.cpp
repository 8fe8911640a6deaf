// The automation protocol's replies to good and bad commands.
#include <gtest/gtest.h>

#include <filesystem>

#include "GameProcess.h"

// Each test runs its own game process on a data folder of its own, sends it one command line at a
// time and checks the parsed JSON reply. The process keeps its state from one command to the next,
// so the order matters: later checks show whether earlier lines changed the clock, the stored
// values or the scene, and `frametime` and `java.calls` empty what they report. A test ends with
// `finish` before it deletes the folder, so that the process is not still using it.
TEST(ProtocolTest, BadLinesGetClearErrorsAndTheSessionGoesOn) {
    std::string dir = freshDataDir("protocol");
    GameProcess g({"--data-dir", dir, "--seed", "3"});
    // Each line fails at a different step: text that is no JSON, JSON that is no object, a missing
    // or unknown command, a missing argument, and arguments that are well formed but cannot be
    // carried out, such as moving touch 4, which never began.
    const char* bad[] = {
        "not json",
        "[1,2]",
        R"({"nocmd":1})",
        R"({"cmd":"fly"})",
        R"({"cmd":"advance"})",
        R"({"cmd":"advance","seconds":-1})",
        R"({"cmd":"tap"})",
        R"({"cmd":"tap","picture":"nothing.png"})",
        R"({"cmd":"touch","phase":"moved","id":4,"x":1,"y":1})",
        R"({"cmd":"kvset","key":"a","value":"x","type":"int"})",
        R"({"cmd":"key","key":"home"})",
        R"({"cmd":"match"})",
        R"({"cmd":"screenshot","path":"/tmp/x.png"})",
        R"({"cmd":"java.callback","name":"Java_com_vessik_Nothing_here","args":[]})",
    };
    for (const char* line : bad) {
        auto r = g.send(line);
        // Stops the test here, because looking up a member is only valid on an object.
        ASSERT_TRUE(r.IsObject()) << line;
        EXPECT_FALSE(r["ok"].GetBool()) << line;
        ASSERT_TRUE(r.HasMember("error") && r["error"].IsString()) << line;
        // More than ten characters, so a bare "error" would not pass as an explanation.
        EXPECT_GT(r["error"].GetStringLength(), 10u) << line;
    }
    // A failed kvset wrote nothing.
    EXPECT_TRUE(g.send(R"({"cmd":"kv","key":"a"})")["value"].IsNull());
    auto t = g.send(R"({"cmd":"advance","seconds":0.5})");
    ASSERT_TRUE(t["ok"].GetBool());
    // Exactly the half second just asked for: a refused `advance` that had still moved the clock
    // would show up here, -1 giving -0.5.
    EXPECT_NEAR(t["time"].GetDouble(), 0.5, 1e-9);
    auto tree = g.send(R"({"cmd":"tree"})");
    EXPECT_STREQ(tree["scene"].GetString(), "KXMainMenu");
    EXPECT_TRUE(g.send(R"({"cmd":"quit"})")["ok"].GetBool());
    // The explicit `quit` must end as cleanly as `finish` alone does in the frame time test.
    EXPECT_EQ(g.finish(), 0);
    std::filesystem::remove_all(dir);
}

// `frametime` measures every frame and every input event since it last answered, and starts
// afresh each time.
TEST(ProtocolTest, FrameTimeCoversEveryFrameAndTouchSinceItsLastAnswer) {
    std::string dir = freshDataDir("frametime");
    GameProcess g({"--data-dir", dir});
    // Discards whatever was measured during start-up, so that the next answer counts only the two
    // commands between.
    ASSERT_TRUE(g.send(R"({"cmd":"frametime"})")["ok"].GetBool());
    ASSERT_TRUE(g.send(R"({"cmd":"advance","seconds":0.5})")["ok"].GetBool());
    ASSERT_TRUE(g.send(R"({"cmd":"tap","x":10,"y":10})")["ok"].GetBool());
    auto busy = g.send(R"({"cmd":"frametime"})");
    ASSERT_TRUE(busy["ok"].GetBool());
    // Half a second is 30 frames at 60 a second; the tap adds its two input events without adding
    // a frame.
    EXPECT_EQ(busy["measured"].GetInt64(), 30 + 2) << "30 frames, a touch down and up";
    EXPECT_GT(busy["longestMs"].GetDouble(), 0);
    auto again = g.send(R"({"cmd":"frametime"})");
    // No frame runs between two commands on its own, and the longest time falls back to 0 instead
    // of repeating the old one.
    EXPECT_EQ(again["measured"].GetInt64(), 0);
    EXPECT_EQ(again["longestMs"].GetDouble(), 0);
    EXPECT_EQ(g.finish(), 0);
    std::filesystem::remove_all(dir);
}

TEST(ProtocolTest, JavaCallsAreRecordedAndAnswersScripted) {
    std::string dir = freshDataDir("java");
    GameProcess g({"--data-dir", dir});
    auto calls = g.send(R"({"cmd":"java.calls"})");
    ASSERT_TRUE(calls["ok"].GetBool());
    // A reference into `calls`, which must therefore outlive it.
    const auto& list = calls["calls"];
    // Calls made during start-up are already listed, with no `advance` needed; the size is
    // asserted before `list[0]` is read.
    ASSERT_GE(list.Size(), 3u);
    EXPECT_STREQ(list[0]["method"].GetString(), "setBGFalse");
    bool sawAuth = false;
    for (auto& c : list.GetArray())
        if (std::string(c["method"].GetString()) == "authenticate") {
            sawAuth = true;
            EXPECT_EQ(c["args"][4].GetInt(), 2);
        }
    // Without this flag the argument check above would pass unnoticed if `authenticate` were never
    // called.
    EXPECT_TRUE(sawAuth);
    // Reading the list empties it, so a second request straight after finds nothing.
    EXPECT_EQ(g.send(R"({"cmd":"java.calls"})")["calls"].Size(), 0u);
    EXPECT_TRUE(
        g.send(
             R"({"cmd":"java.answer","class":"com/vessik/ParseX","method":"getPlayerID","value":"p-1"})")
            ["ok"]
                .GetBool());
    g.finish();
    std::filesystem::remove_all(dir);
}

// Hostile lines: every one gets exactly one reply, an error that is valid JSON, and the
// session goes on. Invalid UTF-8 taken in comes back out replaced, never raw.
TEST(ProtocolTest, HostileLinesGetValidJsonErrors) {
    std::string dir = freshDataDir("hostile");
    GameProcess g({"--data-dir", dir, "--seed", "3"});
    // Never closed, so the line is also incomplete JSON; the check after the loop makes sure that
    // the depth is what gets reported.
    const std::string deepArrays(100000, '[');
    std::string deepObjects;
    for (int i = 0; i < 100000; ++i) deepObjects += "{\"a\":";
    // Several entries sit just past a limit: 2147483648 is one more than a 32-bit int holds, 1e39
    // is beyond a float and 1e400 beyond a double. The 17 MiB of spaces come before a valid `tree`
    // command, so only the length can make that line fail. The invalid bytes need ordinary
    // literals, since a raw string would keep the escapes as text.
    const std::string bad[] = {
        "",
        "   \t",
        deepArrays,
        R"({"cmd":"tree","x":)" + deepArrays,
        deepObjects,
        std::string(17u << 20, ' ') + R"({"cmd":"tree"})",
        "{\"cmd\":\"\xff\xfe\xc0\"}",
        R"({"cmd":"advance","seconds":NaN})",
        R"({"cmd":"advance","seconds":1e400})",
        R"({"cmd":"tap","picture":5})",
        R"({"cmd":"find","class":["Card"]})",
        R"({"cmd":"find","tag":"5"})",
        R"({"cmd":"find","tag":2147483648})",
        R"({"cmd":"find","tag":1.5})",
        R"({"cmd":"tap","picture":"UI/play-now.png","index":1e300})",
        R"({"cmd":"tap","picture":"UI/play-now.png","index":-1})",
        R"({"cmd":"tap","x":1e300,"y":1})",
        R"({"cmd":"touch","phase":"began","id":1e300,"x":1,"y":1})",
        R"({"cmd":"touch","phase":"began","id":1,"x":1,"y":-1e39})",
        R"({"cmd":"debug.startOfflineMatch","seed":1e300})",
        R"({"cmd":"kvset","key":"0","value":1e39,"type":"float"})",
        R"({"cmd":"kvset","key":"0","value":2147483648,"type":"int"})",
    };
    for (const std::string& line : bad) {
        // Cut to 60 characters because some lines are megabytes long.
        SCOPED_TRACE(line.substr(0, 60));
        auto r = g.send(line);
        ASSERT_TRUE(r.IsObject()) << "no valid JSON reply";
        EXPECT_FALSE(r["ok"].GetBool());
        ASSERT_TRUE(r.HasMember("error") && r["error"].IsString());
        EXPECT_GT(r["error"].GetStringLength(), 10u);
    }
    EXPECT_NE(std::string(g.send(deepArrays)["error"].GetString()).find("nested deeper"),
              std::string::npos);
    // Texts with invalid UTF-8 are kept and written back replaced.
    auto set = g.send(
        "{\"cmd\":\"kvset\",\"key\":\"lastOpened\",\"value\":\"a\xff\",\"type\":\"string\"}");
    ASSERT_TRUE(set.IsObject() && set["ok"].GetBool());
    auto v = g.send(R"({"cmd":"kv","key":"lastOpened"})");
    ASSERT_TRUE(v.IsObject());
    // The byte 0xff cannot occur in UTF-8 and comes back as U+FFFD, written as three bytes; the
    // "a" before it is kept.
    EXPECT_STREQ(v["value"].GetString(), "a\xEF\xBF\xBD");
    auto names = g.send(
        "{\"cmd\":\"java.callback\",\"name\":\"Java_com_vessik_KXMultiplayerBridge_"
        "setPlayerNames\","
        "\"args\":[[\"\xc3\x28\",\"ok\"]]}");
    ASSERT_TRUE(names.IsObject() && names["ok"].GetBool());
    auto shared = g.send(R"({"cmd":"shared"})");
    ASSERT_TRUE(shared.IsObject());
    // 0xc3 opens a two-byte sequence that "(" cannot continue, so only the first byte is replaced
    // and the bracket survives.
    EXPECT_STREQ(shared["multiplayer"]["playerNames"][0].GetString(), "\xEF\xBF\xBD(");
    // These three bytes would encode the surrogate U+D800, which UTF-8 forbids although the byte
    // pattern looks regular.
    auto box = g.send(
        "{\"cmd\":\"java.callback\",\"name\":\"Java_com_vessik_ParseX_customMessageBoxInvite\","
        "\"args\":[\"\xed\xa0\x80\"]}");
    ASSERT_TRUE(box.IsObject() && box["ok"].GetBool());
    // Lets frames run after the callback; this reply and the next must still parse as JSON.
    EXPECT_TRUE(g.send(R"({"cmd":"advance","seconds":0.1})").IsObject());
    EXPECT_TRUE(g.send(R"({"cmd":"messageboxes"})").IsObject());
    EXPECT_STREQ(g.send(R"({"cmd":"tree"})")["scene"].GetString(), "KXMainMenu");
    EXPECT_EQ(g.finish(), 0);
    std::filesystem::remove_all(dir);
}
