// The automation protocol's replies to good and bad commands.
#include <gtest/gtest.h>

#include <filesystem>

#include "GameProcess.h"

TEST(ProtocolTest, BadLinesGetClearErrorsAndTheSessionGoesOn) {
    std::string dir = freshDataDir("protocol");
    GameProcess g({"--data-dir", dir, "--seed", "3"});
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
        ASSERT_TRUE(r.IsObject()) << line;
        EXPECT_FALSE(r["ok"].GetBool()) << line;
        ASSERT_TRUE(r.HasMember("error") && r["error"].IsString()) << line;
        EXPECT_GT(r["error"].GetStringLength(), 10u) << line;
    }
    // A failed kvset wrote nothing.
    EXPECT_TRUE(g.send(R"({"cmd":"kv","key":"a"})")["value"].IsNull());
    auto t = g.send(R"({"cmd":"advance","seconds":0.5})");
    ASSERT_TRUE(t["ok"].GetBool());
    EXPECT_NEAR(t["time"].GetDouble(), 0.5, 1e-9);
    auto tree = g.send(R"({"cmd":"tree"})");
    EXPECT_STREQ(tree["scene"].GetString(), "KXMainMenu");
    EXPECT_TRUE(g.send(R"({"cmd":"quit"})")["ok"].GetBool());
    EXPECT_EQ(g.finish(), 0);
    std::filesystem::remove_all(dir);
}

TEST(ProtocolTest, JavaCallsAreRecordedAndAnswersScripted) {
    std::string dir = freshDataDir("java");
    GameProcess g({"--data-dir", dir});
    auto calls = g.send(R"({"cmd":"java.calls"})");
    ASSERT_TRUE(calls["ok"].GetBool());
    const auto& list = calls["calls"];
    ASSERT_GE(list.Size(), 3u);
    EXPECT_STREQ(list[0]["method"].GetString(), "setBGFalse");
    bool sawAuth = false;
    for (auto& c : list.GetArray())
        if (std::string(c["method"].GetString()) == "authenticate") {
            sawAuth = true;
            EXPECT_EQ(c["args"][4].GetInt(), 2);
        }
    EXPECT_TRUE(sawAuth);
    EXPECT_EQ(g.send(R"({"cmd":"java.calls"})")["calls"].Size(), 0u);
    EXPECT_TRUE(
        g.send(
             R"({"cmd":"java.answer","class":"com/vessik/ParseX","method":"getPlayerID","value":"p-1"})")
            ["ok"]
                .GetBool());
    g.finish();
    std::filesystem::remove_all(dir);
}
