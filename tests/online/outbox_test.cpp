// A room move made while the server cannot be reached, the mover's game speaking to the real
// server through a loopback proxy: the record is sent again with its action id until the
// server answers, and is stored once even when the server took every copy and only the
// answers were lost; the other device gets it once. A record still unanswered when the game
// quits waits in the data folder and is sent, with the same id, by the next launch.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "OnlineSupport.h"
#include "Proxy.h"

namespace {

using Clock = std::chrono::steady_clock;

rapidjson::Document parse(const std::string& text) {
    return parseJson(text);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls `done` every 50 ms for at most `seconds`.
template <class Done>
bool within(double seconds, Done done) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class RoomOutbox : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ann.sync());
        ASSERT_TRUE(bob.sync());
        ann.advance(3);
        bob.advance(3);
        const RoomOfTwo made = makeRoomOfTwo(server, ann, bob);
        ASSERT_FALSE(made.room.empty()) << "the room is made and Bob in it";
        room = made.room;
        const std::string bobService = made.memberService, annService = made.creatorService;
        // Ann deals; Bob resumes the match from the stored lists.
        ASSERT_TRUE(open(ann, 0, bobService));
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(ann.sync());
            ann.advance(1);
        }
        ASSERT_EQ(serverRecords(), 1);
        ASSERT_TRUE(ann.mayMove());
        ASSERT_TRUE(open(bob, 1, annService));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(bob.sync());
            bob.advance(1);
        }
    }
    bool open(OnlineGame& g, int myTurn, const std::string& other) {
        return g.ok(R"({"cmd":"debug.openRoomMatch","roomId":")" + room +
                    R"(","names":["Ann","Bob"],"myTurn":)" + std::to_string(myTurn) +
                    R"(,"creator":)" + (myTurn == 0 ? "true" : "false") + R"(,"recipients":[")" +
                    other + "\"]}");
    }
    int serverRecords() {
        auto d = parse(server.request("GET", "/v1/rooms/" + room + "/match", bob.token()).second);
        return d.IsObject() && d.HasMember("recordCount") ? d["recordCount"].GetInt() : -1;
    }
    // Copies of a record the server answered.
    int recordPosts() {
        const std::string log = server.log(), line = "POST /v1/rooms/" + room + "/match/records ";
        int n = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }
    // Ann's move, made with two taps.
    void annMoves() {
        auto play = choosePlay(ann.match(), 1, Style::Builder);
        ASSERT_TRUE(play);
        ASSERT_TRUE(ann.play(*play));
    }
    // The game's requests all answered, once the server can be reached again.
    static bool settled(OnlineGame& g) {
        return within(30, [&] { return g.sync(5); });
    }
    size_t boardRecords(OnlineGame& g) {
        auto s = g.shared();
        return s.IsObject() && s.HasMember("roomBoardData") ? s["roomBoardData"].Size() : 0;
    }
    std::string outboxFile() const { return ann.dataDir() + "/outbox.json"; }

    ServerProcess server{"room-outbox"};
    quintara::server::test_support::Proxy link{server.port()};
    // Ann's game gives a request up after a second, so that it sends it again soon.
    OnlineGame ann{
        "http://127.0.0.1:" + std::to_string(link.port()), "Ann", {"--request-timeout", "1000"}};
    OnlineGame bob{server, "Bob"};
    std::string room;
};

TEST_F(RoomOutbox, ARecordWhoseAnswersAreLostIsSentAgainAndStoredOnce) {
    link.holdAnswers();
    annMoves();
    // Every copy reaches the server; none of its answers reaches the game.
    ASSERT_TRUE(within(20, [&] { return recordPosts() >= 2; })) << server.log();
    EXPECT_FALSE(ann.sync(1)) << "the game waits for an answer";
    EXPECT_TRUE(std::filesystem::exists(outboxFile()));
    link.resume();
    ASSERT_TRUE(settled(ann));
    EXPECT_EQ(serverRecords(), 2) << "the opening record and Ann's move, once";
    EXPECT_FALSE(std::filesystem::exists(outboxFile())) << "answered, it leaves the file";
    // The game was answered the first answer: its own record, never "out of turn".
    EXPECT_EQ(boardRecords(ann), 2u);
    auto boxes = ann.send(R"({"cmd":"messageboxes"})");
    ASSERT_TRUE(boxes.IsObject() && boxes["shown"].IsArray());
    for (const auto& b : boxes["shown"].GetArray())
        EXPECT_EQ(std::string(b["text"].GetString()).find("refused the move"), std::string::npos);
    // Bob is told of it once, and moves next.
    ASSERT_TRUE(bob.sync());
    bob.advance(0.1);
    EXPECT_EQ(boardRecords(bob), 2u);
    EXPECT_EQ(boardText(ann.match()), boardText(bob.match()));
    EXPECT_TRUE(bob.mayMove());
}

TEST_F(RoomOutbox, ARecordLeftUnansweredAtQuitIsSentByTheNextLaunch) {
    link.pause();
    annMoves();
    ASSERT_TRUE(within(10, [&] { return std::filesystem::exists(outboxFile()); }));
    auto kept = parse(readFile(outboxFile()));
    ASSERT_TRUE(kept.IsObject() && kept["records"].IsArray() && kept["records"].Size() == 1u)
        << readFile(outboxFile());
    const std::string actionId = textField(kept["records"][0], "actionId");
    const std::string body = textField(kept["records"][0], "body");
    EXPECT_EQ(textField(kept["records"][0], "target"), "/v1/rooms/" + room + "/match/records");
    ann.advance(0.5);  // the move's frames, before the player quits
    EXPECT_EQ(ann.restart(), 0) << "the game quits while its record waits";
    EXPECT_EQ(serverRecords(), 1) << "nothing reached the server";
    link.resume();
    ASSERT_TRUE(settled(ann));
    EXPECT_EQ(serverRecords(), 2);
    EXPECT_FALSE(std::filesystem::exists(outboxFile()));
    // It went with the id it was kept with: that id again is answered the stored record,
    // where another copy of the move would be out of turn.
    auto [status, answer] =
        server.request("POST", "/v1/rooms/" + room + "/match/records", ann.token(), body, actionId);
    EXPECT_EQ(status, 200) << answer;
    EXPECT_EQ(
        server.request("POST", "/v1/rooms/" + room + "/match/records", ann.token(), body).first,
        409);
    EXPECT_EQ(serverRecords(), 2);
}

}  // namespace
