// The players' pictures and achievement steps through the HTTP API, on a fresh database of
// each backend: an uploaded PNG is served back byte for byte as image/png under an address
// that every list carries and that names neither the token nor its hash; everything that is
// not a PNG the game can show, or is too large, or comes without a session, is refused and
// changes nothing. Achievement steps only rise, stay in range and follow the player to a new
// device.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ApiFixture.h"
#include "PngBytes.h"

using namespace quintara::server;
using namespace quintara::server::test_support;

namespace {

class PictureApiTest : public ApiTest {
  protected:
    std::string pictureOf(const Device& d) {
        return call("GET", "/v1/profile", d.token).json["player"]["picture"].GetString();
    }
    // The bytes served at `address`, without a token; empty when it is not a PNG answer.
    std::string served(const std::string& address) {
        ApiResponse res = raw("GET", address, "");
        return res.status == 200 && res.contentType == "image/png" ? res.body : std::string();
    }
};

TEST_P(PictureApiTest, AnUploadIsServedAsPngAtTheAddressEveryListCarries) {
    Device ann = signIn("device-a", "Ann"), bob = signIn("device-b", "Bob");
    EXPECT_EQ(pictureOf(ann), "") << "no upload yet";
    const std::string first = greyPng(3, 2, 0x40);
    auto up = call("PUT", "/v1/me/picture", ann.token, first);
    ASSERT_EQ(up.status, 200);
    const std::string address = up.json["player"]["picture"].GetString();
    EXPECT_EQ(address.rfind("/v1/pictures/", 0), 0u) << address;
    EXPECT_NE(address.find("?v=1"), std::string::npos) << address;
    EXPECT_EQ(address.find(ann.token), std::string::npos);
    EXPECT_EQ(address.find(hashToken(ann.token).substr(0, 16)), std::string::npos);
    EXPECT_EQ(served(address), first);
    EXPECT_EQ(pictureOf(ann), address);

    // The other players' lists carry the same address.
    auto board = call("GET", "/v1/leaderboard?offset=0", bob.token);
    bool listed = false;
    for (const auto& r : board.json["records"].GetArray())
        listed = listed || std::string(r.GetString()).ends_with("|" + address);
    EXPECT_TRUE(listed);
    auto found = call("GET", "/v1/players?keyword=ann", bob.token);
    ASSERT_EQ(found.json["players"].Size(), 1u);
    EXPECT_EQ(found.json["players"][0]["picture"].GetString(), address);
    auto room = call("POST", "/v1/rooms", ann.token, R"({"title":"Friday"})");
    const std::string roomId = room.json["room"]["roomId"].GetString();
    ASSERT_EQ(call("POST", "/v1/rooms/" + roomId + "/invitations", ann.token,
                   R"({"invitationIds":[")" + bob.invitationId + "\"]}")
                  .status,
              200);
    auto invitations = call("GET", "/v1/invitations", bob.token);
    ASSERT_EQ(invitations.json["records"].Size(), 1u);
    EXPECT_TRUE(std::string(invitations.json["records"][0].GetString()).ends_with("|" + address));

    // A new picture keeps the id and raises the version; the old address serves the new bytes.
    const std::string second = greyPng(2, 2, 0xc0);
    auto again = call("PUT", "/v1/me/picture", ann.token, second);
    ASSERT_EQ(again.status, 200);
    const std::string newer = again.json["player"]["picture"].GetString();
    EXPECT_EQ(newer.substr(0, newer.find('?')), address.substr(0, address.find('?')));
    EXPECT_NE(newer.find("?v=2"), std::string::npos) << newer;
    EXPECT_EQ(served(newer), second);
    // A profile change does not touch the picture.
    ASSERT_EQ(
        call("PUT", "/v1/profile", ann.token, R"({"name":"Ann B","picture":"https://x/y"})").status,
        200);
    EXPECT_EQ(pictureOf(ann), newer);

    EXPECT_EQ(raw("GET", "/v1/pictures/0123456789abcdef01234567", "").status, 404);
    EXPECT_EQ(raw("GET", "/v1/pictures/", "").status, 404);
    EXPECT_EQ(raw("GET", newer.substr(0, newer.find('?')) + "/x", "").status, 404);
}

TEST_P(PictureApiTest, WhatIsNotAShowablePngIsRefusedAndChangesNothing) {
    settings_.maxPictureBytes = 2048;
    settings_.maxPictureSide = 64;
    Device ann = signIn("device-a", "Ann");
    const std::string kept = greyPng(4, 4, 0x80);
    ASSERT_EQ(call("PUT", "/v1/me/picture", ann.token, kept).status, 200);
    const std::string address = pictureOf(ann);

    std::string badCrc = greyPng(4, 4, 0x80);
    badCrc[45] ^= 1;  // a pixel byte of the IDAT chunk
    const std::string sig = pngSignature(), end = pngChunk("IEND", "");
    const std::string pixels = greyPng(4, 4, 0).substr(sig.size() + 25);  // IDAT and IEND
    struct Case {
        const char* what;
        std::string token, body;
        int status;
    };
    const std::vector<Case> cases = {
        {"no token", "", kept, 401},
        {"wrong token", std::string(64, 'a'), kept, 401},
        {"empty", ann.token, "", 400},
        {"JSON", ann.token, R"({"picture":"https://example.com/a.png"})", 400},
        {"a JPEG", ann.token, "\xff\xd8\xff\xe0" + std::string(100, '\0'), 400},
        {"signature only", ann.token, sig, 400},
        {"cut short", ann.token, kept.substr(0, kept.size() - 5), 400},
        {"a damaged chunk", ann.token, badCrc, 400},
        {"no IHDR first", ann.token, sig + pixels, 400},
        {"too wide", ann.token, sig + pngHeader(65, 4) + pixels, 400},
        {"too high", ann.token, sig + pngHeader(4, 1u << 31) + pixels, 400},
        {"no pixels", ann.token, sig + pngHeader(0, 4) + pixels, 400},
        {"a bad depth", ann.token, sig + pngHeader(4, 4, 3, 2) + pixels, 400},
        {"no IDAT", ann.token, sig + pngHeader(4, 4) + end, 400},
        {"bytes after IEND", ann.token, kept + "x", 400},
        {"too large", ann.token, kept + std::string(2048, '\0'), 413},
    };
    for (const Case& c : cases) {
        auto r = call("PUT", "/v1/me/picture", c.token, c.body);
        EXPECT_EQ(r.status, c.status) << c.what;
        ASSERT_TRUE(r.json.IsObject() && r.json.HasMember("error")) << c.what;
        EXPECT_GT(r.json["error"].GetStringLength(), 10u) << c.what << ": a sentence";
        EXPECT_EQ(pictureOf(ann), address) << c.what;
        EXPECT_EQ(served(address), kept) << c.what;
    }
    EXPECT_EQ(call("POST", "/v1/me/picture", ann.token, kept).status, 404);
    // The largest and widest allowed are kept.
    EXPECT_EQ(call("PUT", "/v1/me/picture", ann.token, greyPng(64, 20, 1)).status, 200);
}

TEST_P(PictureApiTest, AchievementStepsOnlyRiseStayInRangeAndFollowThePlayer) {
    Device ann = signIn("device-a", "Ann"), bob = signIn("device-b", "Bob");
    auto steps = [&](const Device& d) { return call("GET", "/v1/achievements", d.token); };
    auto none = steps(ann);
    ASSERT_EQ(none.status, 200);
    ASSERT_EQ(none.json["steps"].MemberCount(), 5u);
    for (const auto& m : none.json["steps"].GetObject()) EXPECT_EQ(m.value.GetInt64(), 0);

    auto up = call("POST", "/v1/achievements", ann.token,
                   R"({"TWENTY_ONLINE_MATCHES":7,"TEN_SEQ_MATCH_VS_OPO":3,"unknown":9})");
    ASSERT_EQ(up.status, 200);
    EXPECT_EQ(up.json["steps"]["TWENTY_ONLINE_MATCHES"].GetInt64(), 7);
    EXPECT_EQ(up.json["steps"]["TEN_SEQ_MATCH_VS_OPO"].GetInt64(), 3);
    EXPECT_FALSE(up.json["steps"].HasMember("unknown"));
    // A device that knows less lowers nothing; one that knows more raises.
    auto mixed = call("POST", "/v1/achievements", ann.token,
                      R"({"TWENTY_ONLINE_MATCHES":2,"TEN_SEQ_MATCH_VS_OPO":4})");
    EXPECT_EQ(mixed.json["steps"]["TWENTY_ONLINE_MATCHES"].GetInt64(), 7);
    EXPECT_EQ(mixed.json["steps"]["TEN_SEQ_MATCH_VS_OPO"].GetInt64(), 4);
    for (const char* body :
         {R"({"TWENTY_ONLINE_MATCHES":-1})", R"({"TWENTY_ONLINE_MATCHES":1000001})",
          R"({"TWENTY_ONLINE_MATCHES":"9"})", R"({"TWENTY_ONLINE_MATCHES":2.5})",
          R"({"TEN_SEQ_MATCH_VS_OPO":9,"TWENTY_ONLINE_MATCHES":-3})"}) {
        EXPECT_EQ(call("POST", "/v1/achievements", ann.token, body).status, 400) << body;
    }
    EXPECT_EQ(call("POST", "/v1/achievements", "", R"({"TWENTY_ONLINE_MATCHES":9})").status, 401);
    // A new device of the same player reads them; another player's are its own.
    Device annAgain = signIn("device-a", "Ann");
    auto kept = steps(annAgain);
    EXPECT_EQ(kept.json["steps"]["TWENTY_ONLINE_MATCHES"].GetInt64(), 7);
    EXPECT_EQ(kept.json["steps"]["TEN_SEQ_MATCH_VS_OPO"].GetInt64(), 4);
    EXPECT_EQ(kept.json["steps"]["TWENTY_OFFLINE_MATCHES"].GetInt64(), 0);
    EXPECT_EQ(steps(bob).json["steps"]["TWENTY_ONLINE_MATCHES"].GetInt64(), 0);
}

// A database from before the pictures: an address of another site that a player had set is
// not kept, since every device would fetch it.
TEST(PictureMigration, AnAddressOfAnotherSiteDoesNotSurviveTheUpgrade) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quintara-picture-migration-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "q.db").string();
    {
        auto opened = openStorage("sqlite:" + file);
        ASSERT_TRUE(opened.ok()) << opened.fault().message;
        PlayerRow fresh;
        fresh.serviceId = "g1";
        fresh.invitationId = "i1";
        ASSERT_TRUE(opened.value()->signIn("device-a", "Ann", "hash", fresh, 1).ok());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP TABLE action_answers; DROP TABLE live_records; DROP TABLE "
                           "live_matches; DROP TABLE pictures; DROP TABLE achievements; DELETE "
                           "FROM schema_version WHERE version >= 3; UPDATE players SET picture = "
                           "'https://elsewhere.example/track.png'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    auto again = openStorage("sqlite:" + file);
    ASSERT_TRUE(again.ok()) << again.fault().message;
    auto ann = again.value()->playerBySession("hash");
    ASSERT_TRUE(ann.ok() && ann.value());
    EXPECT_EQ(ann.value()->picture, "");
    again.value().reset();
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Backends, PictureApiTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& param) { return param.param; });

}  // namespace
