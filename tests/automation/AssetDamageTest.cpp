// Damaged assets, launched for real: a copy of the asset folder with one file spoilt, the
// game started on it, taken through the menu into a match and the settings; it must keep
// running, answer every command and name the spoilt file and the reason in its log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "GameProcess.h"

namespace fs = std::filesystem;

namespace {

// The build's assets as hard links (cheap), so one file can be replaced without touching them.
class AssetDamageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        copy_ =
            fs::temp_directory_path() / ("quintara-damaged-assets-" + std::to_string(::getpid()));
        fs::remove_all(copy_);
        fs::copy(gameAssets(), copy_,
                 fs::copy_options::recursive | fs::copy_options::create_hard_links);
    }
    static void TearDownTestSuite() { fs::remove_all(copy_); }

    // Replaces `file` in the copy with `bytes` (a picture in every screen profile's folder);
    // the originals come back afterwards.
    struct Spoilt {
        std::vector<fs::path> paths;
        Spoilt(const std::string& file, const std::string& bytes) {
            const bool picture = file.ends_with(".png");
            for (const char* profile : {"i5/", "i33/", "i77/", ""})
                if (picture == (*profile != 0)) paths.push_back(copy_ / (profile + file));
            for (const fs::path& p : paths) {
                fs::remove(p);
                std::ofstream(p, std::ios::binary) << bytes;
            }
        }
        ~Spoilt() {
            for (const fs::path& p : paths) {
                fs::remove(p);
                fs::create_hard_link(fs::path(gameAssets()) / fs::relative(p, copy_), p);
            }
        }
    };

    // Launches on the copy, goes through the screens that use every kind of asset, and
    // returns the log; fails the test when a command gets no answer.
    static std::string runThrough() {
        const std::string dir = freshDataDir("damaged-assets");
        GameProcess g({"--assets", copy_.string(), "--data-dir", dir, "--seed", "3"});
        std::string log;
        auto send = [&](const std::string& line) {
            auto reply = g.send(line);
            EXPECT_TRUE(reply.IsObject()) << "no answer to " << line;
            return reply;
        };
        send(R"({"cmd":"advance","seconds":3})");
        send(R"({"cmd":"tap","picture":"UI/settings_btm.png"})");
        send(R"({"cmd":"advance","seconds":1})");
        send(R"({"cmd":"debug.startOfflineMatch","seed":3})");
        send(R"({"cmd":"advance","seconds":5})");
        send(R"({"cmd":"tree"})");
        auto lines = send(R"({"cmd":"log"})");
        if (lines.IsObject() && lines.HasMember("lines") && lines["lines"].IsArray())
            for (const auto& l : lines["lines"].GetArray())
                if (l.IsString()) log += std::string(l.GetString()) + "\n";
        EXPECT_EQ(g.finish(), 0);
        fs::remove_all(dir);
        return log;
    }

    static fs::path copy_;
};
fs::path AssetDamageTest::copy_;

std::string readWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The list of the computer's names turned into one text.
std::string withDummyPlayersAsText(std::string card) {
    const size_t key = card.find("<key>DummyPalyers</key>");
    if (key == std::string::npos) return card;
    const size_t from = card.find("<array>", key), to = card.find("</array>", key);
    if (from == std::string::npos || to == std::string::npos) return card;
    return card.replace(from, to + 8 - from, "<string>Bob</string>");
}

TEST_F(AssetDamageTest, EverySpoiltFileIsNamedWithItsReason) {
    const std::string pngHead = "\x89PNG\r\n\x1a\n";
    const std::string plist = readWhole(fs::path(gameAssets()) / "sounds.plist");
    const std::string card = readWhole(fs::path(gameAssets()) / "card.plist");
    const struct {
        const char* file;
        std::function<std::string()> bytes;
        const char* named;   // in the log line
        const char* reason;  // in the same line
    } cases[] = {
        {"card.plist", [] { return std::string("<plist><dict><key>Board"); }, "card.plist",
         "malformed"},
        {"card.plist", [] { return std::string("<plist><array/></plist>"); }, "card.plist",
         "no <dict>"},
        {"card.plist", [&] { return withDummyPlayersAsText(card); }, "DummyPalyers", "not a list"},
        {"sounds.plist", [&] { return plist.substr(0, plist.size() / 2); }, "sounds.plist",
         "malformed"},
        {"sounds.plist",
         [] {
             return std::string("<plist><dict><key>ENGLISH</key><string>x</string></dict></plist>");
         },
         "sounds.plist", "ENGLISH"},
        {"res/en.json", [] { return std::string("{\"PLAY\": "); }, "en.json", ""},
        {"res/en.json", [] { return std::string("[1,2]"); }, "en.json", ""},
        {"UI/play-now.png", [] { return std::string(); }, "play-now.png", ""},
        {"UI/play-now.png", [&] { return pngHead + "garbage"; }, "play-now.png", ""},
        {"main_bg.png", [] { return std::string(5000, 'x'); }, "main_bg.png", ""},
        {"cards_new/h 5.png", [] { return std::string("GIF89a"); }, "h 5.png", ""},
        {"fonts/TheSans-Bold.ttf", [] { return std::string(300, '\0'); }, "TheSans-Bold.ttf", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.named + " " + c.reason);
        std::string log;
        {
            Spoilt s(c.file, c.bytes());
            log = runThrough();
        }
        bool found = false;
        size_t at = 0;
        while (!found && (at = log.find(c.named, at)) != std::string::npos) {
            const size_t from = log.rfind('\n', at) + 1, to = log.find('\n', at);
            found = log.substr(from, to - from).find(c.reason) != std::string::npos;
            at = to;
        }
        EXPECT_TRUE(found) << log.substr(0, 3000);
    }
}

}  // namespace
