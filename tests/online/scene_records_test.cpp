// The receiving side of a real-time match with the scripted Java side: what the scene does
// with records that are short, name a cell off the board or a deck position beyond the deck,
// and with a next turn that wraps to the first participant.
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

}  // namespace
