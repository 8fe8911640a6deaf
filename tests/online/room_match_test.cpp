// A room match between two games through a real server, opened as the rooms screen opens it
// (debug.openRoomMatch): the creator deals and has the match stored, the other device resumes
// it from the stored lists, and the match is played by taps to its end. Every stored record
// reaches the other device once, whether the push or the poll brings it; both boards stay
// equal; the server alone credits the result; the finished match is kept for the members.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "OnlineSupport.h"

namespace {

rapidjson::Document parse(const std::string& text) {
    return parseJson(text);
}

size_t boardRecords(OnlineGame& g) {
    auto s = g.shared();
    return s.IsObject() && s.HasMember("roomBoardData") ? s["roomBoardData"].Size() : 0;
}

class RoomMatchOnline : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ann.sync());
        ASSERT_TRUE(bob.sync());
        ann.advance(3);
        bob.advance(3);
        const RoomOfTwo made = makeRoomOfTwo(server, ann, bob);
        ASSERT_FALSE(made.room.empty()) << "the room is made and Bob in it";
        room = made.room;
        annService = made.creatorService;
        bobService = made.memberService;
    }
    bool open(OnlineGame& g, int myTurn) {
        const std::string other = myTurn == 0 ? bobService : annService;
        return g.ok(R"({"cmd":"debug.openRoomMatch","roomId":")" + room +
                    R"(","names":["Ann","Bob"],"myTurn":)" + std::to_string(myTurn) +
                    R"(,"creator":)" + (myTurn == 0 ? "true" : "false") + R"(,"recipients":[")" +
                    other + "\"]}");
    }
    int serverRecords() {
        auto d = parse(server.request("GET", "/v1/rooms/" + room + "/match", ann.token()).second);
        return d.IsObject() && d.HasMember("recordCount") ? d["recordCount"].GetInt() : -1;
    }
    rapidjson::Document profile(OnlineGame& g) {
        return parse(server.request("GET", "/v1/profile", g.token()).second);
    }

    ServerProcess server{"room-match"};
    OnlineGame ann{server, "Ann"}, bob{server, "Bob"};
    std::string room, annService, bobService;
};

TEST_F(RoomMatchOnline, TheCreatorDealsTheOtherResumesAndEveryRecordArrivesOnce) {
    // The creator: no match yet, so it deals; the new match comes back as an existing one.
    ASSERT_TRUE(open(ann, 0));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ann.sync());
        ann.advance(1);
    }
    ASSERT_EQ(serverRecords(), 1) << "the opening record is stored";
    ASSERT_TRUE(ann.mayMove());
    // The other member resumes it.
    ASSERT_TRUE(open(bob, 1));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(bob.sync());
        bob.advance(1);
    }
    ASSERT_FALSE(bob.mayMove());
    // Its first poll brings nothing: getMatch told the Java side what it delivered.
    bob.advance(5.5);
    ASSERT_TRUE(bob.sync());
    bob.advance(0.1);
    EXPECT_EQ(boardRecords(bob), 1u);
    EXPECT_EQ(boardText(ann.match()), boardText(bob.match()));
    EXPECT_EQ(ann.match()["deckSize"].GetInt(), bob.match()["deckSize"].GetInt());
    const std::int64_t annCoins = profile(ann)["player"]["coins"].GetInt64();
    const std::int64_t bobCoins = profile(bob)["player"]["coins"].GetInt64();

    OnlineGame* seats[2] = {&ann, &bob};
    int turn = 0;
    for (; turn < 300; ++turn) {
        auto am = ann.match(), bm = bob.match();
        if (am["gameOver"].GetBool() && bm["gameOver"].GetBool()) break;
        const int seat = ann.mayMove() ? 0 : bob.mayMove() ? 1 : -1;
        ASSERT_NE(seat, -1) << "nobody may move at turn " << turn;
        OnlineGame& mover = *seats[seat];
        OnlineGame& waiting = *seats[1 - seat];
        auto play = choosePlay(mover.match(), seat + 1, seat == 0 ? Style::Builder : Style::Quiet);
        if (play)
            ASSERT_TRUE(mover.play(*play)) << "turn " << turn;
        else
            mover.advance(31);  // no card fits: the stored pass
        ASSERT_TRUE(mover.sync());
        ASSERT_TRUE(waiting.sync());  // the push
        waiting.advance(0.1);
        if (turn < 4) {
            // The mover now waits and polls: its own record is not brought back to it.
            mover.advance(5.5);
            ASSERT_TRUE(mover.sync());
            mover.advance(0.1);
        }
        const int stored = serverRecords();
        ASSERT_EQ(boardRecords(waiting), static_cast<size_t>(stored)) << "turn " << turn;
        ASSERT_EQ(boardRecords(mover), static_cast<size_t>(stored)) << "turn " << turn;
        ASSERT_EQ(boardText(ann.match()), boardText(bob.match())) << "turn " << turn;
        ASSERT_EQ(ann.match()["deckSize"].GetInt(), bob.match()["deckSize"].GetInt());
    }
    ASSERT_LT(turn, 300) << "the match ends";
    ASSERT_TRUE(ann.sync());
    ASSERT_TRUE(bob.sync());
    const int winner = ann.match()["winnerChip"].GetInt();
    EXPECT_EQ(winner, bob.match()["winnerChip"].GetInt());

    // The server credited the result once; the game's own report asked for nothing more.
    auto a = profile(ann), b = profile(bob);
    const int wins = a["player"]["wins"].GetInt() + b["player"]["wins"].GetInt();
    const int losses = a["player"]["losses"].GetInt() + b["player"]["losses"].GetInt();
    EXPECT_EQ(wins, winner ? 1 : 0);
    EXPECT_EQ(losses, winner ? 1 : 0);
    const std::int64_t gained =
        a["player"]["coins"].GetInt64() - annCoins + b["player"]["coins"].GetInt64() - bobCoins;
    EXPECT_EQ(gained, winner ? 50 : 0) << "no offline win credited beside the room's";
    // The finished match is kept for the room's members.
    auto kept = parse(server.request("GET", "/v1/rooms/" + room + "/finished", bob.token()).second);
    ASSERT_TRUE(kept.IsObject() && kept.HasMember("matches"));
    ASSERT_EQ(kept["matches"].Size(), 1u);
    const int moves = kept["matches"][0]["moves"].GetInt();
    EXPECT_EQ(moves, serverRecords() - 1);

    // The viewer shows it through the Java side: the last move, and the first again.
    ASSERT_TRUE(bob.ok(R"({"cmd":"debug.openReplay","roomId":")" + room + "\"}"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(bob.sync());
        bob.advance(0.1);
    }
    auto shown = [&](int move) {
        auto r = bob.send(R"({"cmd":"find","text":"Move )" + std::to_string(move) + " of " +
                          std::to_string(moves) + "\"}");
        return r.IsObject() && r["ok"].GetBool() && r["nodes"].Size() > 0;
    };
    EXPECT_TRUE(shown(0));
    ASSERT_TRUE(bob.ok(R"({"cmd":"tap","class":"MenuItemSprite","picture":"UI/replay_play.png"})"));
    bob.advance(moves + 0.5);
    EXPECT_TRUE(shown(moves));
}

// A record the server refuses (here: another of the creator's records reached the match
// first, so the turn is the other's) does not stay on the mover's table: the match comes back
// from the server and the table is built anew from it, the same as the other member's.
TEST_F(RoomMatchOnline, ARefusedRecordPutsTheTableBackToTheServersMatch) {
    ASSERT_TRUE(open(ann, 0));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ann.sync());
        ann.advance(1);
    }
    ASSERT_TRUE(ann.mayMove());
    const std::string before = boardText(ann.match());
    // Ann's pass, stored by another of her devices.
    auto m = parse(server.request("GET", "/v1/rooms/" + room + "/match", ann.token()).second);
    const std::string opening = m["records"][0].GetString();
    const std::string position = opening.substr(opening.find(",-9,-9,-9,-9,") + 13);
    const std::string pass = "0,-9,-9,-9,-9," + position.substr(0, position.find(',')) + ",1,1";
    ASSERT_EQ(server
                  .request("POST", "/v1/rooms/" + room + "/match/records", ann.token(),
                           R"({"record":")" + pass + "\"}")
                  .first,
              200);
    auto play = choosePlay(ann.match(), 1, Style::Builder);
    ASSERT_TRUE(play.has_value());
    ASSERT_TRUE(ann.play(*play));
    EXPECT_NE(boardText(ann.match()), before) << "the chip is on Ann's table at first";
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(ann.sync());
        ann.advance(1);
    }
    EXPECT_EQ(serverRecords(), 2) << "the refused record is not stored";
    EXPECT_EQ(boardText(ann.match()), before) << "the table is the server's again";
    EXPECT_FALSE(ann.mayMove()) << "the stored pass handed the turn to Bob";
    ASSERT_TRUE(open(bob, 1));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(bob.sync());
        bob.advance(1);
    }
    EXPECT_TRUE(bob.mayMove());
    EXPECT_EQ(boardText(ann.match()), boardText(bob.match()));
    EXPECT_EQ(ann.match()["deckSize"].GetInt(), bob.match()["deckSize"].GetInt());
}

}  // namespace
