// The replay viewer of a room's finished matches with the scripted Java side: what it asks
// for, the board after each move, the step and play controls, switching between kept matches,
// the messages for none and for a match it cannot show, and the mirrored controls in Arabic.
#include "ReplaySample.h"
#include "SecondaryFixture.h"
#include "game/rooms/MatchReplay.h"

using namespace secondary_testing;

namespace {

// These tests play the Java side of the replay viewer: they read the requests it makes and push
// the replies in as callbacks. The order is fixed: the viewer asks for the room's summaries, their
// arrival makes it ask for one match, and that match's arrival fills the board. After that the
// tests step, play or jump through the moves and compare the move number, single board cells and
// the texts on show.
class ReplayTest : public SecondaryTest {
  protected:
    MatchReplay* open() {
        KXMainMenu* menu = freshMenu();
        MatchReplay* replay = MatchReplay::create("room9");
        // Without a menu or a viewer nothing is attached; the null viewer is then caught by the
        // caller's ASSERT.
        if (menu && replay) menu->addChild(replay, 100);
        advance(0.1);
        return replay;
    }
    void callback(const std::string& name, const std::vector<std::string>& list) {
        rapidjson::StringBuffer buf;
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        w.StartObject();
        w.Key("cmd");
        w.String("java.callback");
        w.Key("name");
        w.String(("Java_com_vessik_ParseX_" + name).c_str());
        w.Key("args");
        // Two arrays are opened: the outer one holds the call's arguments, the inner one is the
        // single argument, a list of strings. {"a", "b"} is sent as [["a","b"]], and an empty list
        // as [[]].
        w.StartArray();
        w.StartArray();
        for (const auto& t : list) w.String(t.c_str());
        w.EndArray();
        w.EndArray();
        w.EndObject();
        ASSERT_TRUE(command(buf.GetString())["ok"].GetBool()) << name;
        advance(0.05);
    }
    // The second search finds the second placeholder because the first is already replaced: 4 and
    // 13 give "Move 4 of 13". The translated text must hold two placeholders, the move before the
    // total.
    std::string moveText(int move, int moves) {
        std::string t = text("Move %d of %d");
        t.replace(t.find("%d"), 2, std::to_string(move));
        t.replace(t.find("%d"), 2, std::to_string(moves));
        return t;
    }
};

TEST_F(ReplayTest, TheLatestKeptMatchStepsAndPlaysMoveByMove) {
    MatchReplay* replay = open();
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(argsOf(javaCalls(), "getFinishedMatches"), std::vector<std::string>{R"(["room9"])"});
    callback("setFinishedMatches", replay_sample::summaries());
    // Nothing was tapped: the arrival of the summaries alone makes the viewer ask for the latest
    // match.
    EXPECT_EQ(argsOf(javaCalls(), "getFinishedMatch"),
              std::vector<std::string>{R"(["room9","m2"])"});
    callback("setFinishedMatch", replay_sample::finishedMatch());
    ASSERT_EQ(replay->moves(), 13);
    // Move 0 is the board before the first move, so 13 moves give 14 positions, 0 to 13.
    EXPECT_EQ(replay->move(), 0);
    EXPECT_TRUE(textOnShow(moveText(0, 13)));
    EXPECT_EQ(replay->chipAt(2, 1), 0);

    ASSERT_TRUE(tapPicture("UI/replay_forward.png"));
    EXPECT_EQ(replay->move(), 1);
    EXPECT_EQ(replay->chipAt(2, 1), 1);
    EXPECT_TRUE(textOnShow("Ann"));
    EXPECT_TRUE(pictureOnShow("cards_new/c 5.png")) << "the card of the move";

    // Play: one move a second, until paused.
    ASSERT_TRUE(tapPicture("UI/replay_play.png"));
    // Slightly over three seconds, so that the third step has surely happened: from move 1 to move
    // 4.
    advance(3.05);
    EXPECT_EQ(replay->move(), 4);
    EXPECT_TRUE(replay->playing());
    EXPECT_TRUE(pictureOnShow("UI/replay_pause.png"));
    EXPECT_FALSE(pictureOnShow("UI/replay_play.png"));
    ASSERT_TRUE(tapPicture("UI/replay_pause.png"));
    advance(2);
    EXPECT_EQ(replay->move(), 4);

    // The pass, the chip taken away and placed again, the sequence at the end.
    replay->showMove(7);
    EXPECT_TRUE(textOnShow(text("%s passes").replace(text("%s passes").find("%s"), 2, "Cem")));
    EXPECT_EQ(replay->chipAt(2, 3), 1);
    // The same cell is followed over three moves, going 1, 0, 1, so a removal has to empty it and
    // a later placement has to fill it again.
    replay->showMove(8);
    EXPECT_EQ(replay->chipAt(2, 3), 0) << "the one-eyed jack took it";
    replay->showMove(9);
    EXPECT_EQ(replay->chipAt(2, 3), 1);
    replay->showMove(10);
    ASSERT_TRUE(tapPicture("UI/replay_play.png"));
    // From move 10 three steps remain, so five seconds run past the end and show that the play
    // stops at 13.
    advance(5);
    EXPECT_EQ(replay->move(), 13);
    EXPECT_FALSE(replay->playing()) << "the end stops the play";
    ASSERT_TRUE(tapPicture("UI/replay_back.png"));
    EXPECT_EQ(replay->move(), 12);
    EXPECT_TRUE(textOnShow(moveText(12, 13)));

    // The older kept match: it cannot be shown (a position outside the deck).
    ASSERT_TRUE(command(R"({"cmd":"tap","class":"MenuItemSprite","picture":"UI/next-button.png",)"
                        R"("index":1})")["ok"]
                    .GetBool());
    // The record of calls is emptied by each read, so this list holds just the request caused by
    // the tap, not the earlier one for "m2".
    EXPECT_EQ(argsOf(javaCalls(), "getFinishedMatch"),
              std::vector<std::string>{R"(["room9","m1"])"});
    // One bad entry at the end rejects the whole match: no moves are kept from the entries before
    // it, while the chosen match stays selected.
    auto broken = replay_sample::finishedMatch("m1");
    broken.push_back("1,3,3,c,5,500,2,2");
    callback("setFinishedMatch", broken);
    EXPECT_TRUE(textOnShow(text("The finished match cannot be shown")));
    EXPECT_EQ(replay->moves(), 0);
    EXPECT_EQ(replay->shownMatch(), 1);

    ASSERT_TRUE(tapPicture(text("UI/back.png")));
    advance(0.1);
    EXPECT_FALSE(textOnShow(text("Match replay"))) << "closed";
}

TEST_F(ReplayTest, ARoomWithoutFinishedMatchesSaysSo) {
    MatchReplay* replay = open();
    ASSERT_NE(replay, nullptr);
    callback("setFinishedMatches", {});
    EXPECT_TRUE(textOnShow(text("No finished matches in this room yet")));
    // With no summaries there is no match to ask for, so the second request must not be made.
    EXPECT_TRUE(argsOf(javaCalls(), "getFinishedMatch").empty());
}

TEST_F(ReplayTest, InArabicBackIsOnTheRightAndPointsRight) {
    reset(true);
    MatchReplay* replay = open();
    ASSERT_NE(replay, nullptr);
    callback("setFinishedMatches", replay_sample::summaries());
    callback("setFinishedMatch", replay_sample::finishedMatch());
    replay->showMove(5);
    auto find = [](const char* picture) {
        auto r = command(std::string(R"({"cmd":"find","picture":")") + picture + "\"}");
        // A picture that is not on show gives -1.
        return r["nodes"].Size() ? r["nodes"][0]["x"].GetDouble() : -1.0;
    };
    // The names `right` and `left` tell where the buttons stand. The pictures are not swapped in
    // Arabic; what they do is, so the forward picture goes from move 5 to 4 and the back picture
    // returns to 5.
    const double play = find("UI/replay_play.png");
    const double right = find("UI/replay_forward.png");
    const double left = find("UI/replay_back.png");
    EXPECT_GT(right, play);
    EXPECT_LT(left, play);
    ASSERT_TRUE(tapPicture("UI/replay_forward.png"));
    EXPECT_EQ(replay->move(), 4) << "the right-hand arrow steps back in Arabic";
    ASSERT_TRUE(tapPicture("UI/replay_back.png"));
    EXPECT_EQ(replay->move(), 5);
    // Puts the language back to the one the other tests here expect.
    reset(false);
}

}  // namespace
