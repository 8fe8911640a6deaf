// The receiving side of a real-time match with the scripted Java side: what the scene does
// with records that are short, name a cell off the board or a deck position beyond the deck,
// and with a next turn that wraps to the first participant; records that arrive together,
// and the match as the server holds it put on the table.
#include <gtest/gtest.h>

#include <filesystem>

#include "OnlineSupport.h"

namespace {

class ReceivedRecords : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ok(R"({"cmd":"advance","seconds":3})"));
        ASSERT_TRUE(ok(R"({"cmd":"tap","picture":"UI/play-now.png"})"));
        ASSERT_TRUE(ok(R"({"cmd":"advance","seconds":1})"));
        ASSERT_TRUE(ok(R"({"cmd":"tap","picture":"UI/play-online.png"})"));
        // This device is the slave (turn index 1) of a two-player match dealt from the top.
        callback("KXMultiplayerBridge_setMyTurn", "[1]");
        callback("KXMultiplayerBridge_setCurrentPlayerTurn", "[0]");
        callback("KXMultiplayerBridge_setMasterFalse", "[]");
        callback("KXMultiplayerBridge_setPlayerNames", R"([["Ann","Bob"]])");
        callback("KXMultiplayerBridge_pleaseArrangeYourBoards",
                 "[[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]]");
        ASSERT_TRUE(ok(R"({"cmd":"advance","seconds":1})"));
        auto m = game.send(R"({"cmd":"match"})");
        ASSERT_TRUE(m["ok"].GetBool());
        ASSERT_EQ(m["deckSize"].GetInt(), 89);
    }
    void TearDown() override {
        EXPECT_EQ(game.finish(), 0);
        std::filesystem::remove_all(dir);
    }
    bool ok(const std::string& line) {
        auto r = game.send(line);
        return r.IsObject() && r["ok"].GetBool();
    }
    void callback(const std::string& name, const std::string& args) {
        ASSERT_TRUE(ok(R"({"cmd":"java.callback","name":"Java_com_vessik_)" + name +
                       R"(","args":)" + args + "}"))
            << name;
    }
    // Delivers a record as the Java side does and lets the next frame apply it.
    rapidjson::Document receive(const std::string& record) {
        callback("KXMultiplayerBridge_getMsg", "[\"" + record + "\"]");
        EXPECT_TRUE(ok(R"({"cmd":"advance","seconds":0.05})"));
        return game.send(R"({"cmd":"match"})");
    }

    std::string dir = freshDataDir("records");
    GameProcess game{{"--data-dir", dir, "--seed", "3"}};
};

TEST_F(ReceivedRecords, BrokenRecordsChangeNothing) {
    const std::string before = boardText(game.send(R"({"cmd":"match"})"));
    for (const char* record : {"0,1,2", "0,1,2,c,5,0", "0,10,3,c,5,0,1,1", "0,3,-1,c,5,0,1,1",
                               "0,100,100,d,11,0,1,1", "0,1,1,c,5,0,1,7"}) {
        auto m = receive(record);
        EXPECT_EQ(boardText(m), before) << record;
        EXPECT_EQ(m["deckSize"].GetInt(), 89) << record;
        EXPECT_FALSE(m["turnFlags"][0].GetBool()) << record;
    }
}

TEST_F(ReceivedRecords, APositionBeyondTheDeckDrawsNothingAndTheTurnStillComes) {
    auto m = receive("0,4,4,c,11,500,1,1");
    EXPECT_TRUE(m["board"][44]["hasChip"].GetBool());
    EXPECT_EQ(m["board"][44]["chipOwner"].GetInt(), 1);
    EXPECT_EQ(m["deckSize"].GetInt(), 89) << "nothing read outside the deck";
    EXPECT_TRUE(m["turnFlags"][0].GetBool()) << "field 7 names this device";
}

TEST_F(ReceivedRecords, ARemovalAndAWrappedTurn) {
    receive("0,4,4,c,11,0,1,1");
    // The master removes its own chip with a one-eyed jack and names turn 2 of 2: turn 0.
    auto m = receive("0,4,4,h,11,0,2,1");
    EXPECT_FALSE(m["board"][44]["hasChip"].GetBool());
    EXPECT_EQ(m["deckSize"].GetInt(), 87);
    EXPECT_FALSE(m["turnFlags"][0].GetBool()) << "2 wraps to the master";
}

TEST_F(ReceivedRecords, RecordsThatArriveInOneFrameAreAllAppliedInOrder) {
    // Ann's move, the server's pass of this device's turn, Ann's next move: one frame.
    callback("KXMultiplayerBridge_getMsg", R"(["0,4,4,c,11,0,1,1"])");
    callback("KXMultiplayerBridge_passTurn", R"(["2"])");
    callback("KXMultiplayerBridge_getMsg", R"(["0,5,5,d,11,0,1,1"])");
    ASSERT_TRUE(ok(R"({"cmd":"advance","seconds":0.02})"));
    auto m = game.send(R"({"cmd":"match"})");
    EXPECT_EQ(m["board"][44]["chipOwner"].GetInt(), 1);
    EXPECT_EQ(m["board"][55]["chipOwner"].GetInt(), 1);
    EXPECT_EQ(m["deckSize"].GetInt(), 87);
    EXPECT_TRUE(m["turnFlags"][0].GetBool()) << "the last record hands the turn here";
}

namespace {

// A state as the server tells it to turn index 1: Ann's chip on cell 44, this seat's hand
// as dealt from the top, the pile from card 217 on and card 216 face up.
std::string stateJson(const std::string& extra) {
    std::string chips, deck;
    for (int i = 0; i < 100; ++i) chips += (i ? "," : "") + std::string(i == 44 ? "1" : "0");
    for (int id = 217; id <= 304; ++id) deck += (id > 217 ? "," : "") + std::to_string(id);
    return R"({"type":"matchState","matchId":"p0.x","myTurn":1,"players":2,"dealt":true,)"
           R"("seats":[{"name":"Ann","present":true},{"name":"Bob","present":true}],)"
           R"("records":1,"toMove":1,"secondsLeft":20,"chips":[)" +
           chips +
           R"(],"sequenceCells":[],"sequences":[0,0,0],)"
           R"("hand":[208,209,210,211,212,213,214],"deck":[)" +
           deck + R"(],"nextCard":216)" + extra + "}";
}

std::string quoted(const std::string& json) {
    std::string out = "\"";
    for (char c : json) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

TEST_F(ReceivedRecords, TheServersMatchIsPutOnTheTableWithANotice) {
    callback("KXMultiplayerBridge_setMatchState",
             "[" + quoted(stateJson(R"(,"over":false,"winnerChip":0,"reason":"")")) + "]");
    ASSERT_TRUE(ok(R"({"cmd":"advance","seconds":0.05})"));
    auto m = game.send(R"({"cmd":"match"})");
    EXPECT_EQ(m["board"][44]["chipOwner"].GetInt(), 1);
    EXPECT_EQ(m["deckSize"].GetInt(), 88);
    EXPECT_STREQ(m["nextCard"].GetString(), "d 3");
    EXPECT_TRUE(m["turnFlags"][0].GetBool());
    EXPECT_EQ(m["moveSeconds"].GetInt(), 20) << "the time left on the server's clock";
    auto notice =
        game.send(R"({"cmd":"find","text":"The table is back in step with the server."})");
    EXPECT_TRUE(notice["ok"].GetBool());
    // A state of another seat, or one that is not a state, changes nothing.
    const std::string before = boardText(m);
    callback("KXMultiplayerBridge_setMatchState", R"(["{\"myTurn\":0,\"dealt\":true}"])");
    callback("KXMultiplayerBridge_setMatchState", R"(["not json"])");
    ASSERT_TRUE(ok(R"({"cmd":"advance","seconds":0.05})"));
    EXPECT_EQ(boardText(game.send(R"({"cmd":"match"})")), before);
}

TEST_F(ReceivedRecords, AMatchLostWhileAwayEndsAsALoss) {
    callback(
        "KXMultiplayerBridge_setMatchState",
        "[" + quoted(stateJson(R"(,"over":true,"winnerChip":1,"reason":"left","leaver":1)")) + "]");
    ASSERT_TRUE(ok(R"({"cmd":"advance","seconds":0.05})"));
    auto m = game.send(R"({"cmd":"match"})");
    EXPECT_TRUE(m["gameOver"].GetBool());
    EXPECT_EQ(m["winnerChip"].GetInt(), 1);
    auto boxes = game.send(R"({"cmd":"messageboxes"})");
    ASSERT_EQ(boxes["shown"].Size(), 1u);
    EXPECT_STREQ(boxes["shown"][0]["text"].GetString(),
                 "You were away too long: the match is lost.");
}

}  // namespace
