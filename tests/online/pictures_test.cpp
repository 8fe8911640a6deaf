// The players' pictures and achievement steps between real games and a real server: a game
// without a picture draws one and sends it, a picture the player puts in its place goes at
// the next sign-in (and only once), and after matchmaking each game holds the other's picture
// as the seat file of the other's turn, byte for byte what the other sent; one that cannot
// arrive in time leaves its seat file absent. A finished match sends the achievement counters,
// and a new device of the same player catches up with them.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "OnlineSupport.h"

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The server's picture address of a game's player, and the bytes served there.
std::string addressOf(ServerProcess& server, const OnlineGame& g) {
    rapidjson::Document d;
    d.Parse(server.request("GET", "/v1/profile", g.token()).second.c_str());
    return d.IsObject() && d.HasMember("player") ? d["player"]["picture"].GetString() : "";
}
std::string servedOf(ServerProcess& server, const OnlineGame& g) {
    auto [status, body] = server.request("GET", addressOf(server, g), "");
    return status == 200 ? body : std::string();
}

std::size_t uploads(const ServerProcess& server) {
    const std::string log = server.log(), line = "PUT /v1/me/picture 200";
    std::size_t n = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
}

std::string assetPicture(const char* name) {
    for (const auto& entry : fs::recursive_directory_iterator(gameAssets()))
        if (entry.path().filename() == name) return bytesOf(entry.path().string());
    return {};
}

// Both games in the queue until the match is on show on both.
bool matched(OnlineGame& ann, OnlineGame& bob) {
    if (!ann.playOnline() || !bob.playOnline()) return false;
    for (int i = 0; i < 10; ++i) {
        if (ann.match()["ok"].GetBool() && bob.match()["ok"].GetBool()) return true;
        if (!ann.sync() || !bob.sync()) return false;
        ann.advance(0.5);
        bob.advance(0.5);
    }
    return false;
}

TEST(Pictures, AfterMatchmakingEachGameHasTheOthersPictureAsTheSeatFileOfItsTurn) {
    ServerProcess server{"pictures"};
    ASSERT_NE(server.port(), 0);
    OnlineGame ann{server, "Ann"}, bob{server, "Bob"};
    ASSERT_TRUE(ann.sync());
    ASSERT_TRUE(bob.sync());
    // Bob has no picture of his own: one is drawn, 128 pixels square, and sent.
    const std::string bobPicture = bytesOf(bob.dataDir() + "/player.png");
    ASSERT_GT(bobPicture.size(), 24u);
    EXPECT_EQ(bobPicture.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bobPicture.substr(16, 8), std::string("\0\0\0\x80\0\0\0\x80", 8));
    EXPECT_EQ(servedOf(server, bob), bobPicture);
    EXPECT_NE(bytesOf(ann.dataDir() + "/player.png"), bobPicture) << "a colour of his own";

    // Ann puts a picture of her own in its place: it goes at the next sign-in, once.
    const std::string annPicture = assetPicture("sir.png");
    ASSERT_FALSE(annPicture.empty());
    ASSERT_EQ(ann.finish(), 0);
    std::ofstream(ann.dataDir() + "/player.png", std::ios::binary) << annPicture;
    ann.restart();
    ASSERT_TRUE(ann.sync());
    EXPECT_EQ(servedOf(server, ann), annPicture);
    EXPECT_NE(addressOf(server, ann).find("?v=2"), std::string::npos) << addressOf(server, ann);
    EXPECT_EQ(uploads(server), 3u);
    ann.restart();
    ASSERT_TRUE(ann.sync());
    EXPECT_EQ(uploads(server), 3u) << "an unchanged picture is not sent again";

    ASSERT_TRUE(matched(ann, bob));
    ASSERT_TRUE(ann.mayMove()) << "Ann queued first: she deals, turn 0";
    EXPECT_EQ(bytesOf(bob.dataDir() + "/p0.png"), annPicture);
    EXPECT_EQ(bytesOf(ann.dataDir() + "/p1.png"), bobPicture);
    EXPECT_EQ(bytesOf(ann.dataDir() + "/p0.png"), annPicture) << "her own seat";
    EXPECT_EQ(bytesOf(bob.dataDir() + "/p1.png"), bobPicture) << "his own seat";
}

TEST(Pictures, APictureThatCannotArriveInTimeLeavesItsSeatFileAbsent) {
    ServerProcess server{"pictures-late"};
    ASSERT_NE(server.port(), 0);
    OnlineGame ann{server, "Ann", {"--picture-timeout", "0"}}, bob{server, "Bob"};
    ASSERT_TRUE(ann.sync());
    ASSERT_TRUE(bob.sync());
    ASSERT_FALSE(servedOf(server, bob).empty());
    ASSERT_TRUE(matched(ann, bob)) << "the match opens all the same";
    EXPECT_FALSE(fs::exists(ann.dataDir() + "/p1.png"));
    EXPECT_TRUE(fs::exists(ann.dataDir() + "/p0.png"));
    EXPECT_EQ(bytesOf(bob.dataDir() + "/p0.png"), bytesOf(ann.dataDir() + "/player.png"));
}

// The desktop's picture pick: a picture dropped on the window becomes the player's photo (its
// middle square, 128 pixels) and the server's; a file that is no picture is refused with a
// message box and changes nothing.
TEST(Pictures, ADroppedPictureBecomesThePlayersPhotoAndANonPictureChangesNothing) {
    ServerProcess server{"pictures-drop"};
    ASSERT_NE(server.port(), 0);
    OnlineGame ann{server, "Ann"};
    ASSERT_TRUE(ann.sync());
    const std::string drawn = bytesOf(ann.dataDir() + "/player.png");
    ASSERT_EQ(servedOf(server, ann), drawn);

    const fs::path text = fs::path(ann.dataDir()) / "notes.txt";
    std::ofstream(text) << "not a picture";
    auto drop = [&](const std::string& path) {
        return ann.send(R"({"cmd":"drop","path":")" + path + R"("})");
    };
    ASSERT_TRUE(drop(text.string())["taken"].GetBool());
    auto boxes = ann.send(R"({"cmd":"messageboxes"})");
    ASSERT_EQ(boxes["shown"].Size(), 1u);
    EXPECT_STREQ(boxes["shown"][0]["text"].GetString(),
                 "This file is not a picture the game can use");
    EXPECT_EQ(bytesOf(ann.dataDir() + "/player.png"), drawn);

    std::string card;
    for (const auto& entry : fs::recursive_directory_iterator(gameAssets()))
        if (entry.path().filename() == "h 12.png") card = entry.path().string();
    ASSERT_FALSE(card.empty());
    ASSERT_TRUE(drop(card)["taken"].GetBool());
    ASSERT_TRUE(ann.sync());
    const std::string chosen = bytesOf(ann.dataDir() + "/player.png");
    EXPECT_NE(chosen, drawn);
    EXPECT_EQ(chosen.substr(16, 8), std::string("\0\0\0\x80\0\0\0\x80", 8));
    EXPECT_EQ(servedOf(server, ann), chosen);
    EXPECT_EQ(ann.send(R"({"cmd":"messageboxes"})")["shown"].Size(), 0u);
}

TEST(Achievements, AFinishedMatchSendsTheCountersAndANewDeviceOfThePlayerCatchesUp) {
    ServerProcess server{"achievements"};
    ASSERT_NE(server.port(), 0);
    auto kept = [&](const std::string& token) {
        rapidjson::Document d;
        d.Parse(server.request("GET", "/v1/achievements", token).second.c_str());
        return d;
    };
    std::string token;
    {
        OnlineGame ann{server, "Ann"};
        ASSERT_TRUE(ann.sync());
        token = ann.token();
        ASSERT_TRUE(
            ann.ok(R"({"cmd":"kvset","key":"TWENTY_OFFLINE_MATCHES","value":6,"type":"int"})"));
        ASSERT_TRUE(
            ann.ok(R"({"cmd":"kvset","key":"TEN_SEQ_MATCH_VS_COMP","value":4,"type":"int"})"));
        ann.advance(3);
        ASSERT_TRUE(ann.ok(R"({"cmd":"debug.startOfflineMatch","seed":3})"));
        ann.advance(1);
        ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/exit_btm.png"})"));
        ann.advance(0.5);
        ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/yes.png"})"));
        ann.advance(1);
        ASSERT_TRUE(ann.sync());
        EXPECT_EQ(ann.kvInt("TWENTY_OFFLINE_MATCHES"), 7);
        auto steps = kept(token);
        ASSERT_TRUE(steps.IsObject() && steps.HasMember("steps"));
        EXPECT_EQ(steps["steps"]["TWENTY_OFFLINE_MATCHES"].GetInt(), 7);
        EXPECT_EQ(steps["steps"]["TEN_SEQ_MATCH_VS_COMP"].GetInt(), 5);
        EXPECT_EQ(steps["steps"]["TWENTY_ONLINE_MATCHES"].GetInt(), 0);
    }
    // The same device id on a fresh data folder: the player's new phone.
    OnlineGame phone{server, "Ann"};
    ASSERT_TRUE(phone.sync());
    ASSERT_TRUE(phone.sync());
    EXPECT_EQ(phone.kvInt("TWENTY_OFFLINE_MATCHES"), 7);
    EXPECT_EQ(phone.kvInt("TEN_SEQ_MATCH_VS_COMP"), 5);
    EXPECT_EQ(phone.kvInt("TWENTY_ONLINE_MATCHES"), 0);
    auto steps = kept(phone.token());
    EXPECT_EQ(steps["steps"]["TWENTY_OFFLINE_MATCHES"].GetInt(), 7) << "its zeros lowered nothing";
}

}  // namespace
