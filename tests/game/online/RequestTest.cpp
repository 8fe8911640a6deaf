// Every request of the three bridges: the Java method it calls, by class, name and
// signature, with its arguments in order; missing methods; local references.
#include <functional>

#include "BridgeTestSupport.h"
#include "game/app/DeploymentSettings.h"
#include "game/online/KXWrapper.h"
#include "game/online/ParseX_Android.h"
#include "game/screens/LanguageManager.h"

namespace {

using bridge_testing::BridgeTest;

// Class names are written with slashes, the form in which JNI looks classes up. They are compared
// as text, so a renamed or moved Java class has to be changed here too.
constexpr const char* kParse = "com/vessik/ParseX";
constexpr const char* kMulti = "com/vessik/KXMultiplayerBridge";
constexpr const char* kHost = "com/vessik/QuintaraActivity";

// One Java call as the scripted Java recorded it, or as a test expects it. The signature is the
// JNI descriptor, so a wrong parameter type or return type fails even when the arguments print the
// same.
struct Call {
    // The arguments are the text of a JSON array, which keeps types apart: getRoomsOfPlayer sends
    // the boolean [true], while getAllPlayersFromParse sends the string ["true",37].
    std::string cls, method, signature, args;
};

// A row of the table: a label for failure messages, the native request to run, and the Java calls
// it must cause, in order.
struct Request {
    // A plain pointer is enough because the rows are given string literals, which outlive the
    // table.
    const char* name;
    std::function<void()> run;
    // A list rather than a single call, because a counter change makes two: setCounterReason and
    // then the update itself.
    std::vector<Call> calls;
};

ParseX_Android* parse() {
    return ParseX_Android::shared();
}

// Takes the calls recorded since the last drain and reduces them to the four compared fields.
// Since the record is emptied, each request in a loop can be checked against its own calls alone.
std::vector<Call> drained() {
    std::vector<Call> out;
    for (auto& c : services::ScriptedJava::getInstance().drainCalls())
        out.push_back({c.cls, c.method, c.signature, c.argsJson});
    return out;
}

// Compares the whole list, so an extra call, a lost call and a swapped order all fail. The name
// goes into each message because many rows share these checks.
void expectCalls(const std::vector<Call>& got, const std::vector<Call>& want, const char* name) {
    // The size is asserted first because the loop indexes got by want's length. A fatal assertion
    // leaves only this helper, so the calling test goes on to its next row.
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].cls, want[i].cls) << name;
        EXPECT_EQ(got[i].method, want[i].method) << name;
        EXPECT_EQ(got[i].signature, want[i].signature) << name;
        EXPECT_EQ(got[i].args, want[i].args) << name;
    }
}

// Gives the tests known values for what the requests read from shared state instead of from their
// parameters, and holds the table that the first two tests walk through.
class RequestTest : public BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // These three values reappear in the expected arguments: 37 ends both player searches,
        // while client-7 and board-3 are the third and fourth arguments of authenticate. Change
        // them here and in the table together.
        store().setIntegerForKey("xp", 37);
        bridge()->signInClientId = "client-7";
        bridge()->leaderboardId = "board-3";
    }
    void TearDown() override {
        // The ids are emptied before the base class tears down, so that they don't carry over into
        // a later test through the bridge.
        bridge()->signInClientId.clear();
        bridge()->leaderboardId.clear();
        BridgeTest::TearDown();
    }

    // Runs `fn` with isProRoom set to `pro`.
    static std::function<void()> withPro(bool pro, std::function<void()> fn) {
        // The flag is set when the row runs, not when the table is built. Setting it during
        // building would leave the last value in force for all the rows. Both values are captured
        // by copy because the returned function outlives this call.
        return [pro, fn] {
            KXSharedData::getSharedInstance()->isProRoom = pro;
            fn();
        };
    }

    // Builds the table anew on each call. Expected calls are spelled out by hand, including where
    // the Java name differs from the native one, as with startMultiplayerReal, getMyNameAndId and
    // PlayVideo. Argument order may differ as well: updateInvitaionsOfPlayerAndIsPrivateRoom takes
    // its number third but sends it last, after "accepted".
    std::vector<Request> requests() {
        const std::string S = "Ljava/lang/String;";
        return {
            // Multiplayer bridge.
            {"authenticate",
             [] { KXMultiplayerBridge::shared()->authenticate(2); },
             {{kMulti, "authenticate", "(" + S + S + S + S + "I)V",
               R"(["","","client-7","board-3",2])"}}},
            {"cancleMatch",
             [] { KXMultiplayerBridge::shared()->cancleMatch(); },
             {{kMulti, "cancleMatch", "()V", "[]"}}},
            {"startMultiplayerOnline",
             [] { KXMultiplayerBridge::shared()->startMultiplayerOnline(2); },
             {{kMulti, "startMultiplayerReal", "(I)V", "[2]"}}},
            {"sendCardsFromDeckToOtherPlayers",
             [] {
                 // The cards travel as one string with a bar after each, the last included: 17, 3,
                 // 44 becomes 17|3|44|.
                 KXMultiplayerBridge::shared()->sendCardsFromDeckToOtherPlayers(
                     {"17", "3", "44"}, "DONE_DISTRIBUTION");
             },
             {{kMulti, "sendCardsFromDeckToOtherPlayers", "(" + S + S + ")V",
               R"(["17|3|44|","DONE_DISTRIBUTION"])"}}},
            {"sendCardsFromDeckToOtherPlayers, empty deal",
             [] {
                 // An empty deal becomes an empty string without any bar, and the call is still
                 // made.
                 KXMultiplayerBridge::shared()->sendCardsFromDeckToOtherPlayers(
                     {}, "DONE_DISTRIBUTION");
             },
             {{kMulti, "sendCardsFromDeckToOtherPlayers", "(" + S + S + ")V",
               R"(["","DONE_DISTRIBUTION"])"}}},
            {"sendMessegeToOtherPlayer: kind first",
             [] {
                 // The native call takes the message first and its kind second; Java gets the kind
                 // first. Both are strings, so the signature can't reveal a swap and only the
                 // argument text does.
                 KXMultiplayerBridge::shared()->sendMessegeToOtherPlayer("0,1,2,c,11,5,1,1",
                                                                         "PLAYER_MOVE");
             },
             {{kMulti, "sendMessageToOthers", "(" + S + S + ")V",
               R"(["PLAYER_MOVE","0,1,2,c,11,5,1,1"])"}}},
            {"sendMessegeToOtherPlayer: pass",
             [] { KXMultiplayerBridge::shared()->sendMessegeToOtherPlayer("2", "PASS_TURN"); },
             {{kMulti, "sendMessageToOthers", "(" + S + S + ")V", R"(["PASS_TURN","2"])"}}},
            {"playerQuit",
             [] { KXMultiplayerBridge::shared()->playerQuit(); },
             {{kMulti, "playerQuit", "()V", "[]"}}},

            // Backend bridge.
            {"getInvitationsOfPlayer",
             [] { parse()->getInvitationsOfPlayer(); },
             {{kParse, "getInvitationsOfPlayer", "()V", "[]"}}},
            {"getRoomsOfPlayer, professional",
             withPro(true, [] { parse()->getRoomsOfPlayer(); }),
             {{kParse, "getRoomsOfPlayer", "(Z)V", "[true]"}}},
            {"getRoomsOfPlayer, private",
             withPro(false, [] { parse()->getRoomsOfPlayer(); }),
             {{kParse, "getRoomsOfPlayer", "(Z)V", "[false]"}}},
            {"createRoom",
             withPro(true, [] { parse()->createRoom("Friday club"); }),
             {{kParse, "createRoom", "(" + S + "Z)V", R"(["Friday club",true])"}}},
            {"updateRoomOfPlayer",
             [] { parse()->updateRoomOfPlayer("r9", "New title", 4); },
             {{kParse, "updateRoomOfPlayer", "(" + S + S + "I)V", R"(["r9","New title",4])"}}},
            {"deleteRoomOfPlayer",
             [] { parse()->deleteRoomOfPlayer("r9", 4); },
             {{kParse, "deleteRoomOfPlayer", "(" + S + "I)V", R"(["r9",4])"}}},
            {"addInviteesInRoom",
             [] {
                 // Ids are joined with a caret after each one, so i1 and i2 become i1^i2^. The
                 // Java method is the shorter addInviInRoom.
                 parse()->addInviteesInRoom({"i1", "i2"}, "r9", 3);
             },
             {{kParse, "addInviInRoom", "(" + S + S + "I)V", R"(["i1^i2^","r9",3])"}}},
            {"getAllPlayersFromParse, professional",
             withPro(true, [] { parse()->getAllPlayersFromParse(); }),
             {{kParse, "getAllPlayersFromParse", "(" + S + "I)V", R"(["true",37])"}}},
            {"getAllPlayersFromParse, private",
             withPro(false, [] { parse()->getAllPlayersFromParse(); }),
             {{kParse, "getAllPlayersFromParse", "(" + S + "I)V", R"(["false",37])"}}},
            {"getKeywordPlayersFromParse",
             withPro(false, [] { parse()->getKeywordPlayersFromParse("ann"); }),
             {{kParse, "getKeywordPlayersFromParse", "(" + S + S + "I)V",
               R"(["ann","false",37])"}}},
            {"updateInvitaionsOfPlayerAndIsPrivateRoom",
             [] { parse()->updateInvitaionsOfPlayerAndIsPrivateRoom("f1", "f2", 6, "accepted"); },
             {{kParse, "updateInvitaionsOfPlayerAndIsPrivateRoom", "(" + S + S + S + "I)Z",
               R"(["f1","f2","accepted",6])"}}},
            {"checkIfMatchExist",
             [] { parse()->checkIfMatchExist("r9", 2); },
             {{kParse, "checkIfMatchExist", "(" + S + "I)Z", R"(["r9",2])"}}},
            {"checkRoomExpiry",
             [] { parse()->checkRoomExpiry("r9", 2); },
             {{kParse, "checkRoomExpiry", "(" + S + "I)Z", R"(["r9",2])"}}},
            {"renewRoom",
             [] { parse()->renewRoom("r9", 2); },
             {{kParse, "renewRoom", "(" + S + "I)Z", R"(["r9",2])"}}},
            {"createMatch",
             [] {
                 // Each list becomes one string. Text entries end in a caret, because they can
                 // hold commas themselves, while the numbers 17, 3, 0 end in commas: 17,3,0,. The
                 // match number, second in the native call, goes last as an int.
                 parse()->createMatch("r9", 5, {"0,-9,-9,-9,-9,12,0,-9"}, {"c 4", "h 11"},
                                      {17, 3, 0});
             },
             {{kParse, "createMatch", "(" + S + S + S + S + "I)V",
               R"(["r9","0,-9,-9,-9,-9,12,0,-9^","c 4^h 11^","17,3,0,",5])"}}},
            {"getMatch",
             [] { parse()->getMatch("r9", 5); },
             {{kParse, "getMatch", "(" + S + "I)V", R"(["r9",5])"}}},
            {"getUpdatedMatch",
             [] { parse()->getUpdatedMatch("r9", 5); },
             {{kParse, "getUpdatedMatch", "(" + S + "I)V", R"(["r9",5])"}}},
            {"updateMatch",
             [] {
                 // Here the three numbers are sent as strings, hence seven string parameters and
                 // no int. The order changes too: room, move, the two caret lists, then 5, 7 and
                 // 14.
                 parse()->updateMatch("r9", 5, "1,2,3,d,7,4,2,2", 7, 14, {"s 2", "d 9"},
                                      {"g1", "g2"});
             },
             {{kParse, "updateMatch", "(" + S + S + S + S + S + S + S + ")V",
               R"(["r9","1,2,3,d,7,4,2,2","s 2^d 9^","g1^g2^","5","7","14"])"}}},
            {"matchEnded",
             [] { parse()->matchEnded("r9", 5); },
             {{kParse, "matchEnded", "(" + S + "I)V", R"(["r9",5])"}}},
            {"deleteMatchDataAfterMatchEnd",
             [] { parse()->deleteMatchDataAfterMatchEnd("r9", 5); },
             {{kParse, "deleteMatchDataAfterMatchEnd", "(" + S + "I)V", R"(["r9",5])"}}},
            {"clearArrays", [] { parse()->clearArrays(); }, {{kParse, "clearArrays", "()V", "[]"}}},
            {"updateWinLose, won",
             [] { parse()->updateWinLose(true); },
             {{kParse, "updateWinLose", "(Z)V", "[true]"}}},
            {"updateWinLose, lost",
             [] { parse()->updateWinLose(false); },
             {{kParse, "updateWinLose", "(Z)V", "[false]"}}},
            // A counter change goes with its reason, named just before it.
            {"updateCoins",
             [] { parse()->updateCoins(-50, CounterReason::VoiceBuy); },
             {{kParse, "setCounterReason", "(" + S + ")V", R"(["voice-buy"])"},
              {kParse, "updateCoins", "(I)V", "[-50]"}}},
            {"updateCoins, a room's voice message",
             [] { parse()->updateCoins(-70, CounterReason::RoomVoice); },
             {{kParse, "setCounterReason", "(" + S + ")V", R"(["room-voice"])"},
              {kParse, "updateCoins", "(I)V", "[-70]"}}},
            {"updateXp",
             [] { parse()->updateXp(20, CounterReason::OnlineWin); },
             {{kParse, "setCounterReason", "(" + S + ")V", R"(["online-win"])"},
              {kParse, "updateXp", "(I)V", "[20]"}}},
            {"updateAchievements",
             [] { parse()->updateAchievements(); },
             {{kParse, "updateAchievements", "()V", "[]"}}},
            {"getSoundsOfPlayer",
             [] { parse()->getSoundsOfPlayer(); },
             {{kParse, "getSoundsOfPlayer", "()V", "[]"}}},
            {"sendSound",
             [] {
                 // The recipients are joined like the other id lists. The row after this one shows
                 // that an empty list still makes the call, with an empty string in second place.
                 parse()->sendSound("sounds/gulf/hello1.mp3", {"g1", "g2"});
             },
             {{kParse, "sendSound", "(" + S + S + ")V", R"(["sounds/gulf/hello1.mp3","g1^g2^"])"}}},
            {"sendSound, no recipients",
             [] { parse()->sendSound("sounds/gulf/hello1.mp3", {}); },
             {{kParse, "sendSound", "(" + S + S + ")V", R"(["sounds/gulf/hello1.mp3",""])"}}},
            {"getleadrBoardData: the page size only",
             [] { parse()->getleadrBoardData(30, 10); },
             {{kParse, "getLeaderboardData", "(I)V", "[10]"}}},
            {"useRefererCode",
             [] { parse()->useRefererCode("P77"); },
             {{kParse, "useRefererCode", "(" + S + ")V", R"(["P77"])"}}},
            {"playVideo",
             [] { parse()->playVideo("2024-05-01"); },
             {{kParse, "PlayVideo", "(" + S + ")V", R"(["2024-05-01"])"}}},
            {"playTutorialVideo",
             [] { parse()->playTutorialVideo(); },
             {{kParse, "playTutorialVideo", "()V", "[]"}}},
            {"sendEmail", [] { parse()->sendEmail(); }, {{kParse, "sendEmail", "()V", "[]"}}},
            {"openURL",
             [] { parse()->openURL("https://example.org/rules"); },
             {{kParse, "openURL", "(" + S + ")V", R"(["https://example.org/rules"])"}}},
            {"getNameAndId",
             [] { parse()->getNameAndId(); },
             {{kParse, "getMyNameAndId", "()" + S, "[]"}}},
            {"getGCenterID",
             [] { parse()->getGCenterID(); },
             {{kParse, "getGCenterID", "()" + S, "[]"}}},
            {"getPlayerID",
             [] { parse()->getPlayerID(); },
             {{kParse, "getPlayerID", "()" + S, "[]"}}},
            {"setBGTrue", [] { parse()->setBGTrue(); }, {{kParse, "setBGTrue", "()V", "[]"}}},
            {"setBGFalse", [] { parse()->setBGFalse(); }, {{kParse, "setBGFalse", "()V", "[]"}}},

            // Platform services.
            {"trackEvent",
             [] {
                 // Goes to the same Java method as the googleEvent row below, on the activity
                 // class, with its four strings in unchanged order.
                 KXWrapper::shared()->trackEvent("GAME_PLAY_SCREEN", "iOS", "Game",
                                                 "Online game started");
             },
             {{kHost, "googleEvent", "(" + S + S + S + S + ")V",
               R"(["GAME_PLAY_SCREEN","iOS","Game","Online game started"])"}}},
            {"googleEvent",
             [] { googleEvent("APP_STATE", "android", "Resumed", "App resumed"); },
             {{kHost, "googleEvent", "(" + S + S + S + S + ")V",
               R"(["APP_STATE","android","Resumed","App resumed"])"}}},
            {"shareImageAndroid",
             [] { shareImageAndroid("", "come and play"); },
             {{kHost, "shareImage", "(" + S + S + ")V", R"(["","come and play"])"}}},
        };
    }
};

// Runs the rows one after another against a single environment and checks both the calls and the
// count of live local references. JNI frees local references by itself only when native code
// returns to Java, so a long-running native loop that leaves them behind piles them up.
TEST_F(RequestTest, EachRequestCallsItsJavaMethodWithItsArgumentsInOrder) {
    for (const auto& r : requests()) {
        // The count is taken afresh for each row, so one that leaves a reference behind doesn't
        // make the later rows fail.
        size_t refs = env->liveLocalRefs();
        r.run();
        expectCalls(drained(), r.calls, r.name);
        EXPECT_EQ(env->liveLocalRefs(), refs) << r.name << ": local references left behind";
    }
}

// With its Java methods reported missing, a request must return normally, record no call and leave
// no local reference, even if it had already made strings for its arguments.
TEST_F(RequestTest, AMissingMethodIsSkipped) {
    auto& java = services::ScriptedJava::getInstance();
    for (const auto& r : requests()) {
        // All the calls of a row are hidden together. For updateCoins that means setCounterReason
        // as well, otherwise the record would not be empty.
        for (const auto& c : r.calls) java.setMissing(c.cls, c.method);
        size_t refs = env->liveLocalRefs();
        r.run();
        EXPECT_TRUE(drained().empty()) << r.name;
        EXPECT_EQ(env->liveLocalRefs(), refs) << r.name;
        // The methods are made available again at once, because rows share them: setCounterReason
        // serves three rows and updateWinLose two.
        for (const auto& c : r.calls) java.setMissing(c.cls, c.method, false);
    }
}

// Covers the four requests that return a boolean. Both answers are tried, so a request that
// returned a fixed value would fail one of the two checks.
TEST_F(RequestTest, YesNoRequestsAnswerWhatJavaReturnsAndFalseWhenMissing) {
    struct Case {
        const char* method;
        std::function<bool()> ask;
    };
    const Case cases[] = {
        {"updateInvitaionsOfPlayerAndIsPrivateRoom",
         [] {
             return parse()->updateInvitaionsOfPlayerAndIsPrivateRoom("f1", "f2", 0, "canceled");
         }},
        {"checkIfMatchExist", [] { return parse()->checkIfMatchExist("r1", 0); }},
        {"checkRoomExpiry", [] { return parse()->checkRoomExpiry("r1", 0); }},
        {"renewRoom", [] { return parse()->renewRoom("r1", 0); }},
    };
    auto& java = services::ScriptedJava::getInstance();
    for (const auto& c : cases) {
        // Answers are given as JSON, so the bare word true is a boolean; a text answer needs its
        // own quotes.
        java.setAnswer(kParse, c.method, "true");
        EXPECT_TRUE(c.ask()) << c.method;
        java.setAnswer(kParse, c.method, "false");
        EXPECT_FALSE(c.ask()) << c.method;
        // The answer is set back to true before the method is hidden. If it were still false, the
        // next check would pass even if the missing method went unnoticed.
        java.setAnswer(kParse, c.method, "true");
        java.setMissing(kParse, c.method);
        size_t refs = env->liveLocalRefs();
        EXPECT_FALSE(c.ask()) << c.method << " missing";
        EXPECT_EQ(env->liveLocalRefs(), refs) << c.method;
        java.setMissing(kParse, c.method, false);
        java.setAnswer(kParse, c.method, "");
    }
    // The calls made by asking are not compared here, so they are thrown away instead of staying
    // in the shared record.
    drained();
}

// Covers the three requests that return text. Java hands back a string object, which is a local
// reference of its own and must be released once its text is copied.
TEST_F(RequestTest, TextRequestsAnswerWhatJavaReturnsAndEmptyWhenMissing) {
    struct Case {
        const char* method;
        std::function<std::string()> ask;
    };
    const Case cases[] = {
        {"getMyNameAndId", [] { return parse()->getNameAndId(); }},
        {"getGCenterID", [] { return parse()->getGCenterID(); }},
        {"getPlayerID", [] { return parse()->getPlayerID(); }},
    };
    auto& java = services::ScriptedJava::getInstance();
    for (const auto& c : cases) {
        // The inner quotes belong to the answer and make it a JSON string. The caret checks that
        // the text comes back whole, not cut at the separator used in lists.
        java.setAnswer(kParse, c.method, R"("Ann^g-42")");
        // One count serves both halves: the call that gets an answer and the call whose method is
        // missing must each return to it.
        size_t refs = env->liveLocalRefs();
        EXPECT_EQ(c.ask(), "Ann^g-42") << c.method;
        EXPECT_EQ(env->liveLocalRefs(), refs) << c.method << ": the answer's reference was kept";
        // The scripted answer stays in place while the method is hidden, so the empty result below
        // can only come from the missing method.
        java.setMissing(kParse, c.method);
        EXPECT_EQ(c.ask(), "") << c.method << " missing";
        EXPECT_EQ(env->liveLocalRefs(), refs) << c.method;
        java.setMissing(kParse, c.method, false);
        java.setAnswer(kParse, c.method, "");
    }
    drained();
}

// Sharing makes two Java calls in a fixed order: it asks for the player id, then passes the
// finished text to the activity. The parts are the invitation, the referrer phrase, the id and the
// store page, with one blank between neighbours.
TEST_F(RequestTest, SocialShareSendsFourPartsWithThePlayerIdThird) {
    auto& java = services::ScriptedJava::getInstance();
    LanguageManager* texts = LanguageManager::getInstance();
    // The parts are read from the language table and the settings rather than written out, so a
    // changed translation or store page doesn't break the test.
    const std::string invite = texts->getStringForKey("Play Quintara now!");
    const std::string code = texts->getStringForKey("use referrer code");
    const std::string store = DeploymentSettings::get().storePageUrl;
    // With an empty address, a share text that had lost its last part could still match, so the
    // test stops here instead.
    ASSERT_FALSE(store.empty());
    struct Case {
        const char* answer;  // getPlayerID's answer as JSON
        std::string id;
    };
    // The empty id must stay last: the check after the loop builds the share text again and relies
    // on the answer this case leaves in place.
    const Case cases[] = {{R"("P-1234")", "P-1234"}, {R"("")", ""}};
    for (const auto& c : cases) {
        java.setAnswer(kParse, "getPlayerID", c.answer);
        // Empties the record so that the comparison below sees only the two calls of socialShare.
        drained();
        KXWrapper::shared()->socialShare();
        // For P-1234 this gives the invitation, the phrase, P-1234 and the address. It is pasted
        // unescaped into the expected JSON, so the comparison needs texts without quotes,
        // backslashes or other characters that JSON escapes.
        const std::string text = invite + " " + code + " " + c.id + " " + store;
        expectCalls(drained(),
                    {{kParse, "getPlayerID", "()Ljava/lang/String;", "[]"},
                     {kHost, "shareImage", "(Ljava/lang/String;Ljava/lang/String;)V",
                      R"(["",")" + text + R"("])"}},
                    c.id.c_str());
    }
    // With an empty id, two blanks follow each other.
    EXPECT_NE(KXWrapper::shareText().find(code + "  " + store), std::string::npos);
    java.setAnswer(kParse, "getPlayerID", "");
}

}  // namespace
