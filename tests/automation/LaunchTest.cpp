// Launches of the real program: first-launch keys, the one-time zoom reset, screen bands, the
// first-run language, the store's writes at launch, damaged data folders and a full disk.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "GameProcess.h"

namespace {

// The key is pasted into the JSON line without escaping, so it must not contain quotes or
// backslashes. The returned document owns its values, and chaining kv(...)["value"] works because
// the temporary lives to the end of the full expression.
rapidjson::Document kv(GameProcess& g, const std::string& key) {
    return g.send(R"({"cmd":"kv","key":")" + key + R"("})");
}

}  // namespace

// The fresh folder has no store, so each value read here was set by the launch itself. The flags
// must read true, the counters must be integers equal to 0, and a key of another type fails its
// type check before its value is read.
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
    // With this mark already stored, the next launch leaves the zoom style alone, which the test
    // below relies on.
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

// Traces two launches on one folder. The first finds no "versionUpdate", so ZoomTwo becomes
// ZOOM_PINCH and the score of 3 is raised to the best, 40. The second finds the mark and must keep
// whatever style was stored in between.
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
        // The block ends this process before the second launch opens the same folder.
        GameProcess g({"--data-dir", dir});
        EXPECT_STREQ(kv(g, "MODE_SELECTED")["value"].GetString(), "ZOOM_PINCH");
        auto shared = g.send(R"({"cmd":"shared"})");
        EXPECT_STREQ(shared["zoomType"].GetString(), "ZOOM_PINCH");
        EXPECT_EQ(shared["score"].GetInt(), 40);
        // Puts the old style back after the reset, as a later choice would. If the reset ran at
        // each launch, the checks on the second process would see ZOOM_PINCH again.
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
    // The expected bands follow width over height: 1.2 to 1.4 gives IpadAir at 1.0, 1.65 gives
    // Iphone4S at 0.9375, and 1.775 and 1.8 give Iphone6+ at 0.8333. The last row has a ratio of
    // 2.0, takes the nearest profile and shrinks it further, 0.8333 * 0.9 = 0.75.
    const Case cases[] = {
        {"1136x640", "Iphone6+", 5.0 / 6},
        {"1320x800", "Iphone4S", 0.9375},
        {"896x640", "IpadAir", 1.0},
        {"1440x800", "Iphone6+", 5.0 / 6},
        {"1200x1000", "IpadAir", 1.0},
        {"1024x768", "IpadAir", 1.0},
        {"2160x1080", "Iphone6+", 5.0 / 6 * 0.9},  // outside every band: the nearest one, smaller
    };
    // All launches share one folder, so from the second one on a store already exists. The profile
    // must still follow the screen given to that launch.
    std::string dir = freshDataDir("bands");
    for (const auto& c : cases) {
        GameProcess g({"--data-dir", dir, "--screen", c.screen});
        auto s = g.send(R"({"cmd":"shared"})");
        ASSERT_TRUE(s.IsObject()) << c.screen;
        EXPECT_STREQ(s["deviceProfile"].GetString(), c.profile) << c.screen;
        // The tolerance covers the rounding of 5/6 and is still far smaller than the gap between
        // two bands.
        EXPECT_NEAR(s["screenScale"].GetDouble(), c.scale, 1e-4) << c.screen;
        g.finish();
    }
    std::filesystem::remove_all(dir);
}

// LANGUAGE is true for Arabic and false for English. The first launch stores the device's choice
// with LANGUAGE_ALREADY_SETTED, so the relaunch with "en" on the same folder still reads true. The
// separate fresh folder shows that "en" does give false when nothing is stored yet.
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

// A launch on a fresh data folder writes the store once, whatever its steps flush; a launch
// that changes nothing does not write it.
TEST(LaunchTest, ALaunchWritesTheStoreAtMostOnce) {
    std::string dir = freshDataDir("writes");
    // Counts the saves made during run() by watching for renames onto keyvalue.xml. The watch is
    // set before run() starts, and the kernel queues the events, so they can be read after the
    // game has ended.
    auto renamesOntoTheStore = [&](auto&& run) {
        // Without IN_NONBLOCK the last read would wait forever on an empty queue. With it, read
        // returns -1 and ends the loop.
        int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(fd, 0);
        ::inotify_add_watch(fd, dir.c_str(), IN_MOVED_TO);
        run();
        int count = 0;
        // The buffer is read through inotify_event pointers, so it needs that type's alignment.
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n;) {
                auto* ev = reinterpret_cast<inotify_event*>(p);
                // An event with len 0 carries no name. A name may be padded with zero bytes, which
                // the conversion to std::string drops, while the step to the next event must
                // include them.
                if (ev->len && std::string(ev->name) == "keyvalue.xml") ++count;
                p += sizeof(inotify_event) + ev->len;
            }
        ::close(fd);
        return count;
    };
    // The reply to the kv command shows that the launch got as far as serving commands, and
    // finish() ends the process before the events are counted.
    auto launch = [&] {
        GameProcess g({"--data-dir", dir});
        EXPECT_TRUE(g.send(R"({"cmd":"kv","key":"notFirstTime"})")["value"].GetBool());
        EXPECT_EQ(g.finish(), 0);
    };
    // The order matters: the first launch fills the fresh folder and saves once, the second finds
    // everything in place and saves nothing.
    EXPECT_EQ(renamesOntoTheStore(launch), 1);
    EXPECT_EQ(renamesOntoTheStore(launch), 0);
    std::filesystem::remove_all(dir);
}

// Damaged and odd data folders, launched for real: the game starts, keeps what it can, tells
// the player once, and never replaces a store it could not read.
TEST(LaunchTest, DamagedDataFoldersKeepWhatThePlayerOwns) {
    namespace fs = std::filesystem;
    // The text stops at "</store" without the closing bracket, so the document is damaged although
    // each entry is whole. That is why coins can still be recovered as 1234.
    const std::string good = R"(<store>
  <entry key="notFirstTime" type="bool">true</entry>
  <entry key="versionUpdate" type="int">1</entry>
  <entry key="coins" type="int">1234</entry>
  <entry key="0" type="float">inf</entry>
</store)";
    // Each case makes something at the store's path. The damaged file can be read, so it is set
    // aside under a ".damaged-" name and its entries are used. The folder and the FIFO cannot be
    // read as a store, so they stay in place and coins starts at 0. Opening a FIFO that has no
    // writer normally blocks, so a plain open would hang that launch.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        int coins;
        bool keptAside;
    } cases[] = {
        {"damaged at the end and a float that is inf",
         [&](const fs::path& p) { std::ofstream(p) << good; }, 1234, true},
        {"a folder in its place", [](const fs::path& p) { fs::create_directory(p); }, 0, false},
        {"a FIFO in its place", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = freshDataDir("damaged");
        fs::path store = fs::path(dir) / "keyvalue.xml";
        c.make(store);
        // symlink_status describes the entry itself without opening it. The type is taken before
        // the launch so that it can be compared afterwards.
        const auto type = fs::symlink_status(store).type();
        {
            GameProcess g({"--data-dir", dir});
            auto coins = kv(g, "coins");
            ASSERT_TRUE(coins.IsObject() && coins["ok"].GetBool());
            EXPECT_EQ(coins["value"].GetInt(), c.coins);
            auto shared = g.send(R"({"cmd":"shared"})");
            // JSON has no infinity, so an infinite volume could not arrive as a number, and a
            // merely huge one fails the limit below.
            ASSERT_TRUE(shared["volume"].IsNumber());
            EXPECT_LE(shared["volume"].GetDouble(), 1.0);
            // The reply is kept in a variable because boxes refers into it.
            auto reply = g.send(R"({"cmd":"messageboxes"})");
            ASSERT_TRUE(reply.IsObject());
            const auto& boxes = reply["shown"];
            ASSERT_EQ(boxes.Size(), 1u);
            EXPECT_STREQ(boxes[0]["title"].GetString(), "Saved data");
            // Asking for the boxes also empties the list, so a second request must find none. This
            // shows that the notice came once.
            EXPECT_EQ(g.send(R"({"cmd":"messageboxes"})")["shown"].Size(), 0u);
            EXPECT_EQ(g.finish(), 0);
        }
        int aside = 0;
        for (auto& e : fs::directory_iterator(dir))
            aside += e.path().filename().string().find(".damaged-") != std::string::npos;
        EXPECT_EQ(aside, c.keptAside ? 1 : 0);
        // Had the game saved over the folder or the FIFO, a regular file would be found here.
        if (!c.keptAside) {
            EXPECT_EQ(fs::symlink_status(store).type(), type);
        }
        fs::remove_all(dir);
    }
}

// The notice speaks the player's language: a damaged store on a device set to Arabic.
TEST(LaunchTest, TheSavedDataNoticeIsInThePlayersLanguage) {
    namespace fs = std::filesystem;
    // The text breaks off inside the second entry. Only coins is complete, so the notice must
    // report one recovered value.
    std::string dir = freshDataDir("damaged-ar");
    std::ofstream(fs::path(dir) / "keyvalue.xml")
        << R"(<store><entry key="coins" type="int">77</entry><entry key="x" type="int">1)";
    {
        GameProcess g({"--data-dir", dir, "--device-language", "ar"});
        auto reply = g.send(R"({"cmd":"messageboxes"})");
        ASSERT_TRUE(reply.IsObject() && reply["shown"].IsArray());
        ASSERT_EQ(reply["shown"].Size(), 1u);
        const std::string title = reply["shown"][0]["title"].GetString();
        const std::string text = reply["shown"][0]["text"].GetString();
        EXPECT_EQ(title, "البيانات المحفوظة");
        // The Arabic words say that 1 was recovered. The space after the digit keeps 10 or 12 from
        // matching.
        EXPECT_NE(text.find("استُعيد 1 "), std::string::npos) << text;
        EXPECT_NE(text.find(".damaged-"), std::string::npos) << text;
        EXPECT_EQ(g.finish(), 0);
    }
    fs::remove_all(dir);
}

// A data folder on a small disk: a write that does not fit answers false and changes nothing,
// and the next one that fits succeeds.
TEST(LaunchTest, AFullDiskFailsTheWriteAndNotTheOnesAfter) {
    // A tmpfs of 256 KiB is mounted over the folder, which needs privileges, so the test is
    // skipped where mounting is refused. The value sent below is 300 * 1024 = 307200 bytes against
    // 262144 available, so it cannot fit whatever else is stored.
    std::string dir = freshDataDir("fulldisk");
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
    {
        GameProcess g({"--data-dir", dir});
        // Reading a default first shows that the game started on the small disk.
        ASSERT_EQ(kv(g, "coins")["value"].GetInt(), 0);
        auto big = g.send(R"({"cmd":"kvset","key":"lastOpened","type":"string","value":")" +
                          std::string(300 * 1024, 'x') + R"("})");
        ASSERT_TRUE(big.IsObject());
        EXPECT_FALSE(big["ok"].GetBool());
        EXPECT_NE(std::string(big["error"].GetString()).find("could not be written"),
                  std::string::npos);
        // The refused value must be gone from memory too. If it stayed, the next save would carry
        // it along and fail as well.
        EXPECT_TRUE(kv(g, "lastOpened")["value"].IsNull());
        auto small = g.send(R"({"cmd":"kvset","key":"coins","type":"int","value":5})");
        EXPECT_TRUE(small["ok"].GetBool());
        EXPECT_EQ(g.finish(), 0);
    }
    {
        // A new process has only the disk to read from, so the 5 shows that the small write really
        // reached the store.
        GameProcess g({"--data-dir", dir});
        EXPECT_EQ(kv(g, "coins")["value"].GetInt(), 5);
        EXPECT_EQ(g.finish(), 0);
    }
    ::umount2(dir.c_str(), MNT_DETACH);
    // The mount is detached first, because a folder cannot be removed while it is a mount point.
    std::filesystem::remove_all(dir);
}
