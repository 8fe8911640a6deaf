// The bridges in the real program: callbacks through `java.callback`, requests through
// `java.calls`.
#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <string>

#include "GameProcess.h"

namespace {

// Serialises compactly, with no blanks or line breaks, so the result can be compared with a
// literal such as "[17,3,44]". The return value copies the characters out of the buffer before it
// goes out of scope.
std::string write(const rapidjson::Value& v) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    v.Accept(w);
    return buf.GetString();
}

// Fixture that starts a game process for each test, with a data directory of its own. Commands go
// to it as JSON text and the replies come back parsed, so a test pushes a callback in and reads
// its effect back through a second command.
class BridgeEndToEnd : public ::testing::Test {
  protected:
    // A fatal failure here skips the test body, but TearDown still runs.
    void SetUp() override { ASSERT_TRUE(game.running()); }
    void TearDown() override {
        // The process has to end before its data directory is deleted. EXPECT rather than ASSERT
        // lets the deletion go ahead even when the exit code is not 0.
        EXPECT_EQ(game.finish(), 0);
        std::filesystem::remove_all(dir);
    }
    // False for a reply that is not an object or lacks "ok". Membership is tested first because
    // RapidJSON asserts when a missing member is read.
    bool ok(const std::string& line) {
        auto r = game.send(line);
        return r.IsObject() && r.HasMember("ok") && r["ok"].GetBool();
    }
    // Both parts are pasted in unescaped, so `args` must already be the JSON text of the whole
    // argument list: "[5]" becomes "args":[5]. The ASSERT leaves this helper alone; the calling
    // test carries on after a failure.
    void callback(const std::string& name, const std::string& args) {
        ASSERT_TRUE(ok(R"({"cmd":"java.callback","name":")" + name + R"(","args":)" + args + "}"))
            << name;
    }
    rapidjson::Document kv(const std::string& key) {
        return game.send(R"({"cmd":"kv","key":")" + key + R"("})");
    }
    // Returns -12345 when the value is not an int, a number none of the tests expects, so a key of
    // another type cannot pass for a stored 0.
    int kvInt(const std::string& key) {
        auto r = kv(key);
        return r.IsObject() && r["value"].IsInt() ? r["value"].GetInt() : -12345;
    }
    std::string sharedList(const char* field) {
        auto r = game.send(R"({"cmd":"shared"})");
        return r.IsObject() && r.HasMember(field) ? write(r[field]) : "<none>";
    }

    std::string dir = freshDataDir("bridges");
    // Must stay declared after `dir`: members are initialised in declaration order, and the
    // command line needs the finished path.
    GameProcess game{{"--data-dir", dir}};
};

TEST_F(BridgeEndToEnd, CounterCallbacksChangeTheStore) {
    ASSERT_TRUE(ok(R"({"cmd":"kvset","key":"xp","value":10,"type":"int"})"));
    callback("Java_com_vessik_ParseX_setUpdateXp", "[5]");
    EXPECT_EQ(kvInt("xp"), 15);
    EXPECT_EQ(kvInt("score"), 30);
    // The two win callbacks differ by one letter and are not interchangeable: [4] leaves 5 here,
    // while updatedWinCount below overwrites that 5 with exactly 4.
    callback("Java_com_vessik_ParseX_updateWinCount", "[4]");
    EXPECT_EQ(kvInt("Win"), 5);
    callback("Java_com_vessik_ParseX_updatedWinCount", "[4]");
    EXPECT_EQ(kvInt("Win"), 4);
    // The second argument names the key that receives the first.
    callback("Java_com_vessik_ParseX_setSteps", R"([3,"TEN_SEQ_MATCH_VS_COMP"])");
    EXPECT_EQ(kvInt("TEN_SEQ_MATCH_VS_COMP"), 3);
}

TEST_F(BridgeEndToEnd, ListCallbacksAppendReplaceAndIgnoreOutsideIndexes) {
    // The outer brackets are the argument list and the inner ones the single array argument. The
    // next call adds its two rows behind this one, giving three.
    callback("Java_com_vessik_ParseX_setboardData", R"([["0,-9,-9,-9,-9,12,0,-9"]])");
    callback("Java_com_vessik_ParseX_setboardData", R"([["0,1,2,c,11,5,1,1","1,3,4,d,7,4,2,2"]])");
    EXPECT_EQ(sharedList("roomBoardData"),
              R"(["0,-9,-9,-9,-9,12,0,-9","0,1,2,c,11,5,1,1","1,3,4,d,7,4,2,2"])");
    callback("Java_com_vessik_ParseX_setRoomNameAndIds", R"([["A^r1","B^r2"]])");
    callback("Java_com_vessik_ParseX_setRoomNameAndIdsAtIndex", R"(["B2^r2",1])");
    // The list holds two entries, so index 1 replaced "B^r2" above, while index 2 is just past the
    // end and must neither append nor change anything.
    callback("Java_com_vessik_ParseX_setRoomNameAndIdsAtIndex", R"(["C^r3",2])");
    EXPECT_EQ(sharedList("roomNameAndIds"), R"(["A^r1","B2^r2"])");
    callback("Java_com_vessik_ParseX_setremoverdFullHandCards", "[[17,3,44]]");
    EXPECT_EQ(sharedList("removedFullHandCards"), "[17,3,44]");
    callback("Java_com_vessik_KXMultiplayerBridge_setPlayerNames", R"([["Ann","Omar"]])");
    // Takes no argument: the expected 2 matches the two names set just before, so the names have
    // to be sent first.
    callback("Java_com_vessik_ParseX_settotalPlayersInRoom", "[]");
    auto s = game.send(R"({"cmd":"shared"})");
    ASSERT_TRUE(s.IsObject());
    EXPECT_EQ(s["totalPlayersInRoom"].GetInt(), 2);
}

TEST_F(BridgeEndToEnd, LaunchRequestsAreRecorded) {
    auto r = game.send(R"({"cmd":"java.calls"})");
    ASSERT_TRUE(r.IsObject() && r["calls"].IsArray());
    // The flags prove that both requests occurred. Without them the loop would pass on a list that
    // contains neither.
    bool sawAuth = false, sawForeground = false;
    for (auto& c : r["calls"].GetArray()) {
        std::string method = c["method"].GetString();
        if (method == "authenticate") {
            sawAuth = true;
            EXPECT_STREQ(c["class"].GetString(), "com/vessik/KXMultiplayerBridge");
            EXPECT_STREQ(
                c["signature"].GetString(),
                "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
            // Stops before the indexing below if the argument count is wrong.
            ASSERT_EQ(c["args"].Size(), 5u);
            EXPECT_STREQ(c["args"][0].GetString(), "");
            EXPECT_STREQ(c["args"][1].GetString(), "");
            EXPECT_EQ(c["args"][4].GetInt(), 2);
        }
        if (method == "setBGFalse") {
            sawForeground = true;
            EXPECT_STREQ(c["class"].GetString(), "com/vessik/ParseX");
            EXPECT_STREQ(c["signature"].GetString(), "()V");
        }
    }
    EXPECT_TRUE(sawAuth);
    EXPECT_TRUE(sawForeground);
}

TEST_F(BridgeEndToEnd, MessageBoxCallbackShowsTheInvitation) {
    // The reply is discarded. Asking once beforehand takes boxes from the launch out of the way,
    // so the single box expected later is the invitation.
    game.send(R"({"cmd":"messageboxes"})");
    callback("Java_com_vessik_ParseX_customMessageBoxInvite", R"(["Ann invites you"])");
    auto r = game.send(R"({"cmd":"messageboxes"})");
    ASSERT_TRUE(r.IsObject() && r["shown"].IsArray());
    ASSERT_EQ(r["shown"].Size(), 1u);
    EXPECT_STREQ(r["shown"][0]["title"].GetString(), "Match Invite");
    EXPECT_STREQ(r["shown"][0]["text"].GetString(), "Ann invites you");
}

}  // namespace
