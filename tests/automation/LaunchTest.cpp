// Launches of the real program: first-launch keys, the one-time zoom reset, screen bands and
// the first-run language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GameProcess.h"

namespace {

rapidjson::Document kv(GameProcess& g, const std::string& key) {
    return g.send(R"({"cmd":"kv","key":")" + key + R"("})");
}

}  // namespace

TEST(LaunchTest, FirstLaunchWritesTheDefaults) {
    std::string dir = freshDataDir("first");
    GameProcess g({"--data-dir", dir});
    ASSERT_TRUE(g.running());
    for (const char* key : {"notFirstTime", "BG_MUSIC", "SOUND_EFFECTS", "GAME_PLATFORM"}) {
        auto r = kv(g, key);
        ASSERT_TRUE(r.IsObject() && r["ok"].GetBool()) << key;
        EXPECT_TRUE(r["value"].IsBool() && r["value"].GetBool()) << key;
    }
    EXPECT_DOUBLE_EQ(kv(g, "0")["value"].GetDouble(), 1.0);
    EXPECT_STREQ(kv(g, "MODE_SELECTED")["value"].GetString(), "ZOOM_PINCH");
    EXPECT_EQ(kv(g, "versionUpdate")["value"].GetInt(), 1);
    for (const char* key :
         {"coins", "highScore", "Win", "Lose", "xp", "TWENTY_ONLINE_MATCHES", "FIFTY_EXP_POINTS",
          "TEN_SEQ_MATCH_VS_COMP", "TEN_SEQ_MATCH_VS_OPO", "TWENTY_OFFLINE_MATCHES"}) {
        auto r = kv(g, key);
        ASSERT_TRUE(r["value"].IsInt()) << key;
        EXPECT_EQ(r["value"].GetInt(), 0) << key;
    }
    EXPECT_EQ(g.finish(), 0);
    std::filesystem::remove_all(dir);
}

TEST(LaunchTest, ZoomIsResetOnceAndScoreComesFromHighScore) {
    std::string dir = freshDataDir("version");
    // An older installation: no "versionUpdate", zoom style two, a score below the best.
    std::ofstream(dir + "/keyvalue.xml") << R"(<store>
      <entry key="notFirstTime" type="bool">true</entry>
      <entry key="MODE_SELECTED" type="string">ZoomTwo</entry>
      <entry key="score" type="int">3</entry>
      <entry key="highScore" type="int">40</entry>
    </store>)";
    {
        GameProcess g({"--data-dir", dir});
        EXPECT_STREQ(kv(g, "MODE_SELECTED")["value"].GetString(), "ZOOM_PINCH");
        auto shared = g.send(R"({"cmd":"shared"})");
        EXPECT_STREQ(shared["zoomType"].GetString(), "ZOOM_PINCH");
        EXPECT_EQ(shared["score"].GetInt(), 40);
        EXPECT_TRUE(
            g.send(
                 R"({"cmd":"kvset","key":"MODE_SELECTED","value":"ZoomTwo","type":"string"})")["ok"]
                .GetBool());
        EXPECT_EQ(g.finish(), 0);
    }
    GameProcess again({"--data-dir", dir});
    EXPECT_STREQ(kv(again, "MODE_SELECTED")["value"].GetString(), "ZoomTwo");
    EXPECT_STREQ(again.send(R"({"cmd":"shared"})")["zoomType"].GetString(), "ZoomTwo");
    EXPECT_EQ(again.finish(), 0);
    std::filesystem::remove_all(dir);
}

TEST(LaunchTest, ScreenSizesPickTheirBands) {
    struct Case {
        const char* screen;
        const char* profile;
        double scale;
    };
    const Case cases[] = {
        {"1136x640", "Iphone6+", 5.0 / 6},
        {"1320x800", "Iphone4S", 0.9375},
        {"896x640", "IpadAir", 1.0},
        {"1440x800", "Iphone6+", 5.0 / 6},
        {"1200x1000", "IpadAir", 1.0},
        {"1024x768", "IpadAir", 1.0},
        {"2160x1080", "Iphone6+", 5.0 / 6 * 0.9},  // outside every band: the nearest one, smaller
    };
    std::string dir = freshDataDir("bands");
    for (const auto& c : cases) {
        GameProcess g({"--data-dir", dir, "--screen", c.screen});
        auto s = g.send(R"({"cmd":"shared"})");
        ASSERT_TRUE(s.IsObject()) << c.screen;
        EXPECT_STREQ(s["deviceProfile"].GetString(), c.profile) << c.screen;
        EXPECT_NEAR(s["screenScale"].GetDouble(), c.scale, 1e-4) << c.screen;
        g.finish();
    }
    std::filesystem::remove_all(dir);
}

TEST(LaunchTest, DeviceLanguageDecidesTheFirstRunOnly) {
    std::string dir = freshDataDir("lang");
    {
        GameProcess g({"--data-dir", dir, "--device-language", "ar"});
        EXPECT_TRUE(kv(g, "LANGUAGE")["value"].GetBool());
        EXPECT_TRUE(kv(g, "LANGUAGE_ALREADY_SETTED")["value"].GetBool());
        g.finish();
    }
    GameProcess g({"--data-dir", dir, "--device-language", "en"});
    EXPECT_TRUE(kv(g, "LANGUAGE")["value"].GetBool());
    g.finish();
    std::string other = freshDataDir("lang-en");
    GameProcess en({"--data-dir", other, "--device-language", "en"});
    EXPECT_FALSE(kv(en, "LANGUAGE")["value"].GetBool());
    en.finish();
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(other);
}
