// The room match in the gameplay scene with the scripted Java side: the shared state set as the
// rooms screen leaves it, the match's lists delivered through the callbacks, and what the scene
// does with them: the creator's deal, the replay (one record per 0.2 s, passes skipped), the
// wait for complete lists, the refusal of lists the replay cannot read, a stored move and pass,
// the records that arrive while waiting, and the end of the match.
#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "MatchFixture.h"
#include "core/rules/room_match.h"
#include "engine/director/Director.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Transition.h"
#include "game/core/KXSharedData.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/online/ParseX_Android.h"
#include "game/online/RoomMatch.h"
#include "game/screens/LanguageManager.h"

namespace match_testing {
namespace {

constexpr const char* kRoom = "room7";
constexpr int kIndex = 2;
constexpr const char* kOpening = "0,-9,-9,-9,-9,5,0,-9";

std::string json(const std::vector<std::string>& texts) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartArray();
    for (const std::string& t : texts) w.String(t.c_str());
    w.EndArray();
    return buffer.GetString();
}
std::string json(const std::vector<int>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
    return out + "]";
}

std::string localized(const std::string& key) {
    return LanguageManager::getInstance()->getStringForKey(key);
}

// The pile's first n names and the deal of the top card n times (positions all 0).
std::vector<std::string> topHands(int n) {
    const auto& pile = rules::classicDrawPile();
    return {pile.begin(), pile.begin() + n};
}
std::vector<int> topDeal(int n) {
    return std::vector<int>(static_cast<size_t>(n), 0);
}

class RoomMatchTest : public MatchTest {
  protected:
    void SetUp() override {
        MatchTest::SetUp();
        startMatch(5);  // a scene and a drained record to start from
        KXSharedData* s = KXSharedData::getSharedInstance();
        s->gameMode = "online";
        s->isRoomMatch = true;
        s->matchRoomId = s->selectedRoomId = kRoom;
        s->matchRoomIndex = s->selectedRoomIndex = kIndex;
        s->roomPlayerIds = {"svc-bob"};
        s->roomOpponentIds = {"inv-bob"};
        s->roomPlayerNames = {"Bob"};
        s->roomPlayerTextures.clear();
    }
    void TearDown() override {
        KXSharedData* s = KXSharedData::getSharedInstance();
        s->isRoomMatch = s->roomMatchExists = s->isMaster = s->isRoomCreator = false;
        s->reopenPrivateRooms = false;
        s->gameMode = "offline";
        s->numberOfPlayers = 2;
        KXMultiplayerBridge::shared()->myTurn = 0;
        qe::drainMessageBoxes();
    }

    // What the rooms screen does before the scene: roles, roster, the lists asked for.
    void prepare(int players, int myTurn, bool exists, bool creator) {
        KXSharedData* s = KXSharedData::getSharedInstance();
        s->numberOfPlayers = players;
        s->playersMode = players == 2 ? "twoplayers" : players == 4 ? "fourplayers" : "sixplayers";
        s->roomMatchExists = exists;
        s->isMaster = s->isRoomCreator = creator;
        KXMultiplayerBridge* bridge = KXMultiplayerBridge::shared();
        bridge->myTurn = myTurn;
        bridge->playerNames.clear();
        for (int i = 0; i < players; ++i)
            bridge->playerNames.push_back(i == myTurn ? "Ann" : "Bob" + std::to_string(i));
        ParseX_Android::shared()->clearArrays();
        s->removedFullHandCards.clear();
        s->roomPlayerCards.clear();
        s->roomBoardData.clear();
        if (exists) ParseX_Android::shared()->getMatch(kRoom, kIndex);
    }
    // The new gameplay scene, as the rooms screen puts it on (here without its transition).
    void openScene() {
        javaCalls();
        qe::Director::getInstance().replaceScene(KXGameplay::scene());
        advance(0.02);
    }
    void callback(const std::string& name, const std::string& args) {
        auto reply = send(R"({"cmd":"java.callback","name":"Java_com_vessik_)" + name +
                          R"(","args":)" + args + "}");
        ASSERT_TRUE(reply["ok"].GetBool()) << name << ": " << reply["error"].GetString();
    }
    // The Java side's answer to getMatch: the three lists, then the completion signal.
    void deliver(const std::vector<std::string>& records, const std::vector<std::string>& hands,
                 const std::vector<int>& dealt) {
        callback("ParseX_setboardData", "[" + json(records) + "]");
        callback("ParseX_setallPlayerCards", "[" + json(hands) + "]");
        callback("ParseX_setremoverdFullHandCards", "[" + json(dealt) + "]");
        callback("ParseX_notifMatchReady", "[true]");
    }
    // A two-player match dealt from the top of the pile, lists in before the scene.
    void openTwoPlayers(int myTurn, const std::vector<std::string>& records) {
        prepare(2, myTurn, true, myTurn == 0);
        deliver(records, topHands(14), topDeal(14));
        openScene();
    }
    std::string sceneClass() { return send(R"({"cmd":"tree"})")["scene"].GetString(); }
    rapidjson::Document args(const services::RecordedCall& call) {
        rapidjson::Document d;
        d.Parse(call.argsJson.c_str());
        return d;
    }
};

TEST_F(RoomMatchTest, AListOfOnlyTheOpeningRecordDrawsTheFirstCardThenTimesOrPolls) {
    for (int myTurn : {0, 1}) {
        openTwoPlayers(myTurn, {kOpening});
        advance(0.25);
        auto m = match();
        // 14 dealt, then position 5 of the 90 left: pile card 19, "d 7".
        EXPECT_EQ(m["deckSize"].GetInt(), 89) << myTurn;
        EXPECT_STREQ(m["nextCard"].GetString(), "d 7");
        const auto hand = handOf(m);
        const auto names = topHands(14);
        EXPECT_EQ(hand, std::vector<std::string>(names.begin() + 7 * myTurn,
                                                 names.begin() + 7 * (myTurn + 1)))
            << "turn index " << myTurn << " holds names " << 7 * myTurn << " to " << 7 * myTurn + 6;
        EXPECT_EQ(m["turnFlags"][0].GetBool(), myTurn == 0);
        ASSERT_NE(game()->nextCardSprite, nullptr);
        EXPECT_EQ(game()->nextCardSprite->isVisible(), myTurn == 0) << "only the mover sees it";
        advance(5.5);
        EXPECT_EQ(javaCalls("getUpdatedMatch").size(), myTurn == 0 ? 0u : 1u) << myTurn;
        EXPECT_EQ(match()["moveSeconds"].GetInt(), myTurn == 0 ? 25 : 30) << myTurn;
    }
}

// Whether a node or one below it draws `texture`.
bool draws(const qe::Node* node, const qe::Texture2D* texture) {
    if (auto* sprite = dynamic_cast<const qe::Sprite*>(node);
        sprite && sprite->getTexture() == texture)
        return true;
    for (const qe::Node* child : node->getChildren())
        if (draws(child, texture)) return true;
    return false;
}

TEST_F(RoomMatchTest, TheOtherSeatsShowTheirMembersPictures) {
    qe::Sprite* picture = qe::Sprite::create("sir.png");
    ASSERT_NE(picture, nullptr);
    qe::Texture2D* texture = picture->getTexture();
    texture->retain();
    KXSharedData::getSharedInstance()->roomPlayerNames = {"Bob1"};
    KXSharedData::getSharedInstance()->roomPlayerTextures = {texture};
    openTwoPlayers(0, {kOpening});
    ASSERT_EQ(game()->playerDetails.size(), 2u);
    EXPECT_TRUE(draws(game()->playerDetails[1], texture)) << "Bob1's seat";
    EXPECT_FALSE(draws(game()->playerDetails[0], texture)) << "the local seat keeps its own";
    KXSharedData::getSharedInstance()->roomPlayerTextures.clear();
    texture->release();
}

TEST_F(RoomMatchTest, SixPlayersSitInThreeTeamsAndTakeTheirBlocksOfFive) {
    prepare(6, 4, true, false);
    deliver({kOpening}, topHands(30), topDeal(30));
    openScene();
    advance(0.25);
    auto m = match();
    const auto names = topHands(30);
    EXPECT_EQ(handOf(m), std::vector<std::string>(names.begin() + 20, names.begin() + 25));
    EXPECT_EQ(m["deckSize"].GetInt(), 104 - 30 - 1);
    ASSERT_EQ(game()->playerDetails.size(), 6u);
    // Seat k stands for turn index (4 + k) % 6; turn indices 1 and 4 play chip 2 together.
    const int chips[] = {2, 3, 1, 2, 3, 1};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(game()->playerDetails[k]->getPlayerId(), static_cast<int>((4 + k) % 6) + 1);
        EXPECT_EQ(game()->playerDetails[k]->chipNumber, chips[k]) << k;
    }
    EXPECT_TRUE(game()->turnFlags[2]) << "turn index 0 opens";
}

// Every seat's name is readable at six players: none lies under a card of the board or the hand
// (the seat on the board's left edge has its name on its outer side).
TEST_F(RoomMatchTest, EverySeatsNameStaysClearOfTheCards) {
    prepare(6, 4, true, false);
    deliver({kOpening}, topHands(30), topDeal(30));
    openScene();
    advance(3);
    auto tree = send(R"({"cmd":"tree"})");
    ASSERT_TRUE(tree["nodes"].IsArray());
    auto box = [](const rapidjson::Value& n) {
        return qe::Rect(n["x"].GetFloat() - n["w"].GetFloat() / 2,
                        n["y"].GetFloat() - n["h"].GetFloat() / 2, n["w"].GetFloat(),
                        n["h"].GetFloat());
    };
    std::vector<qe::Rect> cards;
    for (const auto& n : tree["nodes"].GetArray())
        if (n["class"].IsString() && std::string(n["class"].GetString()) == "Card")
            cards.push_back(box(n));
    ASSERT_GE(cards.size(), 100u);
    int names = 0;
    for (const auto& n : tree["nodes"].GetArray()) {
        if (!n["text"].IsString()) continue;
        const std::string text = n["text"].GetString();
        if (text != "Ann" && text.rfind("Bob", 0) != 0) continue;
        ++names;
        // A point of slack for the label's empty edges (the top seats touch the top row).
        const qe::Rect b = box(n);
        const qe::Rect name(b.origin.x + 1, b.origin.y + 1, b.size.width - 2, b.size.height - 2);
        for (const qe::Rect& card : cards)
            EXPECT_FALSE(name.intersects(card)) << text << " lies under a card";
    }
    EXPECT_EQ(names, 6);
}

TEST_F(RoomMatchTest, PassesAtTheEndAreSkippedInTheSameCallAndDrawNothing) {
    openTwoPlayers(1, {kOpening, "0,4,4,c,5,0,1,1", "1,-9,-9,-9,-9,0,2,2", "0,-9,-9,-9,-9,0,1,1"});
    advance(0.25);  // the first call: the opening card and the move
    auto m = match();
    EXPECT_TRUE(m["board"][rules::cellIndex(4, 4)]["hasChip"].GetBool());
    EXPECT_EQ(m["deckSize"].GetInt(), 88);
    advance(0.2);  // the second: both passes, and the replay is over
    m = match();
    EXPECT_EQ(m["deckSize"].GetInt(), 88) << "a pass draws no card";
    EXPECT_STREQ(m["nextCard"].GetString(), "d 2");
    EXPECT_TRUE(m["turnFlags"][0].GetBool()) << "the last pass hands turn index 1 the move";
    advance(1.05);
    EXPECT_EQ(match()["moveSeconds"].GetInt(), 29);
}

TEST_F(RoomMatchTest, TheCreatorDealsFourHandsAndTheOpeningCardStaysUntilTheReplay) {
    prepare(4, 0, false, true);
    openScene();
    auto created = javaCalls("createMatch");
    ASSERT_EQ(created.size(), 1u);
    auto a = args(created[0]);
    EXPECT_STREQ(a[0].GetString(), kRoom);
    EXPECT_EQ(a[4].GetInt(), kIndex);
    const std::string opening = a[1].GetString();
    ASSERT_EQ(opening.back(), '^');
    auto record = rules::parseMoveRecord(opening.substr(0, opening.size() - 1));
    ASSERT_TRUE(record);
    EXPECT_EQ(rules::formatMoveRecord(rules::roomOpeningRecord(record->nextCardIndex)) + "^",
              opening);
    std::vector<std::string> hands;
    std::vector<int> dealt;
    std::string item;
    for (char c : std::string(a[2].GetString())) {
        if (c != '^')
            item += c;
        else
            hands.push_back(std::exchange(item, {}));
    }
    for (char c : std::string(a[3].GetString())) {
        if (c != ',')
            item += c;
        else
            dealt.push_back(std::stoi(std::exchange(item, {})));
    }
    ASSERT_EQ(dealt.size(), 24u);
    ASSERT_EQ(hands.size(), 24u);
    EXPECT_GE(record->nextCardIndex, 0);
    EXPECT_LT(record->nextCardIndex, 104 - 24) << "a position in the deck after the 24 removals";
    EXPECT_EQ(game()->fullCardDeck.size(), 80u) << "the opening card stays in the deck";
    EXPECT_NE(game()->getChildByTag(3693), nullptr) << "the loading overlay";
    const auto check = rules::checkRoomMatch(
        rules::Deck::fromNames(rules::classicDrawPile()), dealt,
        std::vector<std::string>{opening.substr(0, opening.size() - 1)}, hands, 4, 0);
    ASSERT_TRUE(check) << check.problem << ": the names are the cards at the positions";

    // The Java side stores it and delivers it as an existing match.
    callback("ParseX_isMatchExist", "[]");
    deliver({opening.substr(0, opening.size() - 1)}, hands, dealt);
    callback("ParseX_notifCreateMatch", "[]");
    KXGameplay* first = game();
    advance(1.9);
    EXPECT_EQ(game(), first) << "the scene is rebuilt after 2 s";
    advance(0.2);
    ASSERT_NE(game(), first);
    advance(0.7);
    auto m = match();
    EXPECT_EQ(m["deckSize"].GetInt(), 79) << "the replay drew the opening card";
    rules::Deck deck = rules::Deck::fromNames(rules::classicDrawPile());
    for (int p : dealt) deck.takeAt(static_cast<size_t>(p));
    EXPECT_EQ(m["nextCard"].GetString(),
              rules::formatCardName(deck.cards()[static_cast<size_t>(record->nextCardIndex)].name));
    EXPECT_EQ(handOf(m), std::vector<std::string>(hands.begin(), hands.begin() + 6));
    EXPECT_TRUE(m["turnFlags"][0].GetBool()) << "turn index 0 opens";
    EXPECT_EQ(game()->getChildByTag(3693), nullptr);
}

TEST_F(RoomMatchTest, WithoutAMatchOthersWaitAndAFailedCreationGoesBack) {
    prepare(2, 1, false, false);
    openScene();
    auto boxes = qe::drainMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, localized("Match is not ready"));
    EXPECT_EQ(boxes[0].title, localized("Please wait"));
    EXPECT_TRUE(javaCalls("createMatch").empty());
    advance(0.9);
    EXPECT_EQ(sceneClass(), "KXGameplay") << "the main menu after 1 s";
    advance(0.7);
    EXPECT_EQ(sceneClass(), "KXMainMenu");

    // The creator's match refused, or never answered: the player is told and goes back.
    for (bool answered : {true, false}) {
        prepare(2, 0, false, true);
        openScene();
        ASSERT_EQ(javaCalls("createMatch").size(), 1u);
        if (answered) {
            callback("ParseX_notifMatchNotCreated", "[]");
            advance(0.05);
        } else {
            advance(online::kRoomListsTimeout - 1);
            EXPECT_TRUE(qe::drainMessageBoxes().empty()) << "still waiting";
            EXPECT_EQ(sceneClass(), "KXGameplay");
            advance(1.05);
        }
        boxes = qe::drainMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << answered;
        EXPECT_EQ(boxes[0].text,
                  localized("The room match could not be started, please try again later"));
        advance(1.1);
        EXPECT_EQ(sceneClass(), "KXMainMenu") << answered;
    }
}

TEST_F(RoomMatchTest, TheSceneWaitsForTheCompleteListsBeforeItReplays) {
    prepare(2, 1, true, false);
    openScene();  // getMatch asked; nothing delivered yet
    advance(3);
    ASSERT_NE(game(), nullptr);
    EXPECT_NE(game()->getChildByTag(3693), nullptr);
    auto m = match();
    EXPECT_TRUE(handOf(m).empty());
    EXPECT_EQ(m["deckSize"].GetInt(), 104);
    // Part of the lists, then the rest with the signal.
    callback("ParseX_setboardData", "[" + json(std::vector<std::string>{kOpening}) + "]");
    advance(1);
    EXPECT_TRUE(handOf(match()).empty()) << "no replay on a guess";
    callback("ParseX_setallPlayerCards", "[" + json(topHands(14)) + "]");
    callback("ParseX_setremoverdFullHandCards", "[" + json(topDeal(14)) + "]");
    callback("ParseX_notifMatchReady", "[true]");
    advance(0.25);
    m = match();
    EXPECT_EQ(game()->getChildByTag(3693), nullptr);
    EXPECT_EQ(handOf(m).size(), 7u);
    EXPECT_EQ(m["deckSize"].GetInt(), 89);
}

TEST_F(RoomMatchTest, ListsTheReplayCannotReadSendThePlayerBackToTheRooms) {
    struct Case {
        const char* what;
        std::vector<std::string> records, hands;
        std::vector<int> dealt;
        bool loaded;
        const char* message;
    };
    const Case cases[] = {
        {"no records", {}, topHands(14), topDeal(14), true, "The room match is damaged"},
        {"hands of 13", {kOpening}, topHands(13), topDeal(13), true, "The room match is damaged"},
        {"dealt beyond the deck",
         {kOpening},
         topHands(14),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 95},
         true,
         "The room match is damaged"},
        {"next card beyond the deck",
         {kOpening, "0,1,1,c,5,89,1,1"},
         topHands(14),
         topDeal(14),
         true,
         "The room match is damaged"},
        {"record that does not parse",
         {kOpening, "0,1,1"},
         topHands(14),
         topDeal(14),
         true,
         "The room match is damaged"},
        {"not delivered", {}, {}, {}, false, "The room match cannot be loaded"},
    };
    for (const Case& c : cases) {
        prepare(2, 0, true, true);
        if (c.loaded) {
            deliver(c.records, c.hands, c.dealt);
        } else {
            callback("ParseX_notifMatchReady", "[false]");
        }
        openScene();
        auto boxes = qe::drainMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, localized(c.message)) << c.what;
        EXPECT_NE(boxes[0].text, c.message) << c.what << ": the key has a text of its own";
        advance(1);
        EXPECT_EQ(sceneClass(), "KXMainMenu") << c.what;
        EXPECT_EQ(javaCalls("getRoomsOfPlayer").size(), 1u) << c.what << ": the rooms reopen";
    }
}

TEST_F(RoomMatchTest, AStoredMoveCarriesTheHandBlockAndThePassRepeatsTheLastPosition) {
    openTwoPlayers(0, {kOpening});
    advance(0.25);
    int x = 0, y = 0;
    ASSERT_TRUE(freeCellShowing("c 1", x, y));
    advance(2.3);  // the board's cells have landed
    tapHand(0);
    tapCell(x, y);
    auto stored = javaCalls("updateMatch");
    ASSERT_EQ(stored.size(), 1u);
    auto a = args(stored[0]);
    EXPECT_STREQ(a[0].GetString(), kRoom);
    auto record = rules::parseMoveRecord(a[1].GetString());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->senderTurn, 0);
    EXPECT_EQ(record->row, x);
    EXPECT_EQ(record->column, y);
    EXPECT_EQ(record->suit, "c");
    EXPECT_EQ(record->rank, 1);
    EXPECT_EQ(record->nextTurn, 1);
    EXPECT_EQ(record->chip, 1);
    EXPECT_GE(record->nextCardIndex, 0);
    EXPECT_LT(record->nextCardIndex, 89);
    // The hand after the refill: c 1 played, the next card "d 7" at the end.
    EXPECT_STREQ(a[2].GetString(), "c 2^c 3^c 4^c 5^c 6^c 7^d 7^");
    EXPECT_STREQ(a[3].GetString(), "svc-bob^");
    EXPECT_STREQ(a[4].GetString(), "2");
    EXPECT_STREQ(a[5].GetString(), "0");
    EXPECT_STREQ(a[6].GetString(), "7");
    auto m = match();
    EXPECT_FALSE(m["turnFlags"][0].GetBool());
    EXPECT_EQ(m["deckSize"].GetInt(), 88);
    advance(5.1);
    EXPECT_EQ(javaCalls("getUpdatedMatch").size(), 1u) << "waiting again: the poll";

    // Turn index 1 lets its time run out after seat 0's move.
    openTwoPlayers(1, {kOpening, "0,4,4,c,5,12,1,1"});
    advance(0.5);
    ASSERT_TRUE(match()["turnFlags"][0].GetBool());
    advance(30.2);
    stored = javaCalls("updateMatch");
    ASSERT_EQ(stored.size(), 1u);
    a = args(stored[0]);
    EXPECT_STREQ(a[1].GetString(), "1,-9,-9,-9,-9,12,2,2");
    EXPECT_STREQ(a[2].GetString(), "c 8^c 9^c 10^c 11^c 12^c 13^d 1^") << "the hand unchanged";
    EXPECT_STREQ(a[5].GetString(), "7");
    EXPECT_STREQ(a[6].GetString(), "14");
    EXPECT_FALSE(match()["turnFlags"][0].GetBool());
}

TEST_F(RoomMatchTest, RecordsStoredElsewhereArriveInOrderAfterTheReplay) {
    // Four records to replay, seat 0 to move next; its move arrives while the first is on show.
    openTwoPlayers(
        1, {kOpening, "0,1,1,c,5,0,1,1", "1,2,2,d,5,0,2,2", "0,3,3,h,5,0,1,1", "1,4,4,s,5,0,2,2"});
    advance(0.25);
    callback("ParseX_setboardDataUpdate", R"(["0,5,5,c,6,10,1,1"])");
    callback("KXMultiplayerBridge_getMsg", R"(["0,5,5,c,6,10,1,1"])");
    advance(0.1);
    auto m = match();
    EXPECT_FALSE(m["board"][rules::cellIndex(5, 5)]["hasChip"].GetBool()) << "held";
    EXPECT_FALSE(m["turnFlags"][0].GetBool());
    advance(0.6);
    m = match();
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(m["board"][rules::cellIndex(k, k)]["hasChip"].GetBool()) << k;
    EXPECT_EQ(m["deckSize"].GetInt(), 84);
    // Position 10 of the deck the four replayed records left: pile card 29, "h 4".
    EXPECT_STREQ(m["nextCard"].GetString(), "h 4");
    // The record handed this device the turn: no more polling, the card shown, the timer on.
    EXPECT_TRUE(m["turnFlags"][0].GetBool());
    ASSERT_NE(game()->nextCardSprite, nullptr);
    EXPECT_TRUE(game()->nextCardSprite->isVisible());
    javaCalls();
    advance(10);
    EXPECT_TRUE(javaCalls("getUpdatedMatch").empty());
    EXPECT_EQ(match()["moveSeconds"].GetInt(), 20);
}

TEST_F(RoomMatchTest, TheLastCardOfTheDeckEndsTheMatchAndTellsTheBackend) {
    // 89 records empty the deck: seat 0 places on (1, 1), seat 1 takes the chip away again.
    std::vector<std::string> records{kOpening};
    for (int i = 1; i <= 89; ++i) records.push_back(i % 2 ? "0,1,1,c,5,0,1,1" : "1,1,1,h,11,0,2,2");
    openTwoPlayers(1, records);
    advance(10);
    EXPECT_TRUE(javaCalls("matchEnded").empty());
    EXPECT_FALSE(match()["gameOver"].GetBool());
    advance(9);
    auto m = match();
    EXPECT_EQ(m["deckSize"].GetInt(), 0);
    EXPECT_TRUE(m["gameOver"].GetBool()) << "no sequences: a draw";
    auto ended = javaCalls("matchEnded");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].argsJson, R"(["room7",2])");
    advance(6);
    EXPECT_TRUE(javaCalls("getUpdatedMatch").empty()) << "nothing to wait for";
}

}  // namespace
}  // namespace match_testing
