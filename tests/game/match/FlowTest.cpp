// A whole offline match in the real binary from a fresh launch, by taps only: main menu, play,
// against the computer, the match, the end-of-match pop-up, back to the main menu.
#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

#include "GameProcess.h"

namespace {

// Reads a JSON value as text and turns anything but a string, such as a null scene, into "", so a
// comparison with the result simply fails instead of tripping RapidJSON's type check.
std::string str(const rapidjson::Value& v) {
    return v.IsString() ? v.GetString() : "";
}

bool isTwoEyedJack(const std::string& card) {
    return card == "c 11" || card == "d 11";
}

// The local player's tap pair: the first hand card with a free cell, nearest its own chips.
bool chooseMove(const rapidjson::Value& match, int& hand, int& cell) {
    const auto& board = match["board"];
    // Starting at -1 lets a legal cell with no own chip beside it, scored 0, still count as a
    // move. Only a strictly higher score replaces the choice, so ties keep the earliest hand card
    // and, within it, the lowest cell.
    int best = -1;
    for (rapidjson::SizeType h = 0; h < match["hand"].Size(); ++h) {
        const std::string card = match["hand"][h].GetString();
        for (rapidjson::SizeType i = 0; i < board.Size(); ++i) {
            const std::string shown = board[i]["card"].GetString();
            if (board[i]["hasChip"].GetBool() || shown[0] == 'j') continue;
            // A card fits only the cells that show its own name, except the two names above, which
            // fit every cell that passed the check before.
            if (shown != card && !isTwoEyedJack(card)) continue;
            int near = 0;
            // The board is one flat list in runs of ten: index 57 is x 5, y 7.
            const int x = static_cast<int>(i) / 10, y = static_cast<int>(i) % 10;
            for (rapidjson::SizeType j = 0; j < board.Size(); ++j) {
                const int dx = static_cast<int>(j) / 10 - x, dy = static_cast<int>(j) % 10 - y;
                // A squared distance of at most 2 takes in the eight neighbours: a diagonal one
                // gives 1 + 1 = 2, a cell two steps away gives 4. The cell itself is empty here
                // and adds nothing.
                if (board[j]["hasChip"].GetBool() && board[j]["chipOwner"].GetInt() == 1 &&
                    dx * dx + dy * dy <= 2)
                    ++near;
            }
            if (near > best) {
                best = near;
                hand = static_cast<int>(h);
                cell = static_cast<int>(i);
            }
        }
    }
    return best >= 0;
}

TEST(FlowTest, AWholeSeededMatchByTapsFromTheMainMenuAndBack) {
    GameProcess game({"--seed", "7", "--data-dir", freshDataDir("match-flow")});
    // Sends one command and returns its reply so that calls can be nested in checks. A refused
    // command marks the test failed and names the line, but does not stop it.
    auto ok = [&](const std::string& line) {
        auto reply = game.send(line);
        EXPECT_TRUE(reply["ok"].GetBool()) << line;
        return reply;
    };
    ok(R"({"cmd":"advance","seconds":3})");
    ok(R"({"cmd":"tap","picture":"UI/play-now.png"})");
    ok(R"({"cmd":"advance","seconds":1})");
    ok(R"({"cmd":"tap","picture":"UI/play-against-computer.png"})");
    ok(R"({"cmd":"advance","seconds":4})");
    ASSERT_EQ(str(ok(R"({"cmd":"tree"})")["scene"]), "KXGameplay");
    // The answer is dropped on purpose: reading takes the recorded calls away, so the first
    // reported() below starts with those of the match.
    ok(R"({"cmd":"java.calls"})");

    rapidjson::Document match;
    // The bound keeps a match that never ends from hanging the test: the loop runs out and the
    // gameOver assertion after it fails.
    for (int step = 0; step < 400; ++step) {
        match = ok(R"({"cmd":"match"})");
        if (match["gameOver"].GetBool()) break;
        int hand = 0, cell = 0;
        // On the other side's turn, or when no hand card has a free cell, no tap is made: four
        // seconds of game time pass and the state is read again.
        if (str(match["currentTurn"]) != "P1" || !chooseMove(match, hand, cell)) {
            ok(R"({"cmd":"advance","seconds":4})");
            continue;
        }
        // Hand slots carry tags from 400 and board cells from 600, so hand 2 and cell 57 become
        // taps on tags 402 and 657. The hand card has to be tapped first, since the cell tap plays
        // the chosen card.
        ok(R"({"cmd":"tap","class":"Card","tag":)" + std::to_string(400 + hand) + "}");
        ok(R"({"cmd":"advance","seconds":0.6})");
        ok(R"({"cmd":"tap","class":"Card","tag":)" + std::to_string(600 + cell) + "}");
        ok(R"({"cmd":"advance","seconds":0.6})");
    }
    ASSERT_TRUE(match["gameOver"].GetBool());
    ok(R"({"cmd":"advance","seconds":3.5})");

    // Keeps four kinds of call, in the order they were made, each joined to its arguments as JSON,
    // so that one list comparison checks names, values and order together: updateCoins with 20
    // becomes "updateCoins[20]".
    auto reported = [&] {
        std::vector<std::string> out;
        auto calls = ok(R"({"cmd":"java.calls"})");
        for (auto& call : calls["calls"].GetArray()) {
            const std::string method = call["method"].GetString();
            if (method != "updateWinLose" && method != "updateCoins" && method != "updateXp" &&
                method != "updateAchievements")
                continue;
            rapidjson::StringBuffer args;
            rapidjson::Writer<rapidjson::StringBuffer> w(args);
            call["args"].Accept(w);
            out.push_back(method + args.GetString());
        }
        return out;
    };
    const int winner = match["winnerChip"].GetInt();
    // Any other value stops the test here, because the two expected lists below cover only a win
    // and a loss.
    ASSERT_TRUE(winner == 1 || winner == 2) << "seed 7 ends with a winner";
    const std::vector<std::string> won{"updateWinLose[true]", "updateCoins[20]", "updateXp[1]"};
    const std::vector<std::string> lost{"updateWinLose[false]"};
    EXPECT_EQ(reported(), winner == 1 ? won : lost);
    ok(R"({"cmd":"tap","picture":"UI/yes.png"})");
    ok(R"({"cmd":"advance","seconds":1})");
    EXPECT_EQ(str(ok(R"({"cmd":"tree"})")["scene"]), "KXMainMenu");
    // The earlier reported() already took the result calls, so this list holds only what leaving
    // the match added.
    EXPECT_EQ(reported(), std::vector<std::string>{"updateAchievements[]"});
    // The data folder was new at launch, so one finished match must leave both counters at exactly
    // 1, whoever won it.
    for (const char* key : {"TWENTY_OFFLINE_MATCHES", "TEN_SEQ_MATCH_VS_COMP"})
        EXPECT_EQ(ok(std::string(R"({"cmd":"kv","key":")") + key + "\"}")["value"].GetInt(), 1)
            << key;
    EXPECT_EQ(game.finish(), 0);
}

}  // namespace
