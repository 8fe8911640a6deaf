// The exported callbacks called as the Java side calls them: their effect on the key-value
// store, the shared state's lists, the bridges' fields and the notifications.
#include <algorithm>
#include <limits>
#include <map>

#include "BridgeTestSupport.h"
#include "game/online/JavaCallbacks.h"
#include "game/screens/LanguageManager.h"

namespace {

using bridge_testing::BridgeTest;
using bridge_testing::NotificationRecorder;
using bridge_testing::Posted;

using NoArgs = void (*)(JNIEnv*, jobject);
using IntArg = void (*)(JNIEnv*, jobject, jint);
using IntAnswer = jint (*)(JNIEnv*, jobject);
using StringsArg = void (*)(JNIEnv*, jobject, jobjectArray);

class CallbackTest : public BridgeTest {
  protected:
    // Constructed with the fixture, before SetUp, and destroyed after TearDown, so it is
    // subscribed for the whole test body.
    NotificationRecorder posted;
};

// Counts lines that contain the text, not occurrences within a line. It drains the log as it goes,
// so a second call sees just the lines written after the first.
int countLogLines(const std::string& part) {
    int n = 0;
    for (auto& line : qe::drainLogLines()) n += line.find(part) != std::string::npos;
    return n;
}

// ---- Counters in the store -------------------------------------------------------------------

TEST_F(CallbackTest, CounterCallbacksWriteTheStoreAndFlush) {
    // The before map is written ahead of the call; the after map lists the keys to check. A key
    // left out of after is not looked at, so a value that must survive has to be named there, as
    // score 9 is for updatedXp.
    struct Case {
        const char* name;
        IntArg fn;
        jint arg;
        std::map<std::string, int> before, after;
    };
    // Similar names behave differently. updatedWinCount stores its argument, so 4 replaces 9 with
    // 4, while updateWinCount stores the argument plus one, so 4 gives 5 whatever was held.
    // setUpdateXp adds and then rewrites score as twice the new xp: 10 + 5 gives xp 15 and score
    // 30, discarding the old score of 1.
    const Case cases[] = {
        {"coins", Java_com_vessik_ParseX_coins, 120, {{"coins", 7}}, {{"coins", 120}}},
        {"setUpdateCoins",
         Java_com_vessik_ParseX_setUpdateCoins,
         -50,
         {{"coins", 80}},
         {{"coins", 30}}},
        {"setUpdateCoins, no balance yet",
         Java_com_vessik_ParseX_setUpdateCoins,
         25,
         {},
         {{"coins", 25}}},
        {"updatedXp",
         Java_com_vessik_ParseX_updatedXp,
         44,
         {{"xp", 3}, {"score", 9}},
         {{"xp", 44}, {"score", 9}}},
        {"setUpdateXp",
         Java_com_vessik_ParseX_setUpdateXp,
         5,
         {{"xp", 10}, {"score", 1}},
         {{"xp", 15}, {"score", 30}}},
        {"setUpdateXp, negative",
         Java_com_vessik_ParseX_setUpdateXp,
         -3,
         {{"xp", 10}},
         {{"xp", 7}, {"score", 14}}},
        {"updatedScore",
         Java_com_vessik_ParseX_updatedScore,
         70,
         {{"score", 2}, {"xp", 5}},
         {{"score", 70}, {"xp", 5}}},
        {"updatedWinCount", Java_com_vessik_ParseX_updatedWinCount, 4, {{"Win", 9}}, {{"Win", 4}}},
        {"updateWinCount", Java_com_vessik_ParseX_updateWinCount, 4, {{"Win", 9}}, {{"Win", 5}}},
        {"updatedLoseCount",
         Java_com_vessik_ParseX_updatedLoseCount,
         2,
         {{"Lose", 9}, {"Win", 1}},
         {{"Lose", 2}, {"Win", 1}}},
        {"updateLoseCount",
         Java_com_vessik_ParseX_updateLoseCount,
         2,
         {{"Lose", 9}},
         {{"Lose", 3}}},
    };
    for (const auto& c : cases) {
        // The cases share one store, so the five keys are removed first; otherwise a value left by
        // an earlier case could satisfy this one.
        for (const char* key : {"coins", "xp", "score", "Win", "Lose"})
            store().deleteValueForKey(key);
        for (auto& [k, v] : c.before) store().setIntegerForKey(k, v);
        // Puts the starting values in the file before the call. If a callback changed the store
        // without flushing, the reload would bring these back, for example coins 7 where 120 is
        // expected, and the check would fail.
        store().flush();
        c.fn(env, thiz, c.arg);
        reloadStore();
        for (auto& [k, v] : c.after) {
            auto value = store().getValue(k);
            // Presence is checked apart from the value, so a key that was not written is reported
            // as missing and not as a wrong number.
            ASSERT_TRUE(value.has_value()) << c.name << " " << k;
            EXPECT_EQ(store().getIntegerForKey(k), v) << c.name << " " << k;
        }
        EXPECT_TRUE(posted.drain().empty()) << c.name;
    }
}

// Numbers from the Java side at the int limits: sums and the doubled score saturate.
TEST_F(CallbackTest, CountersSaturateAtTheIntLimits) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* name;
        IntArg fn;
        jint arg;
        std::map<std::string, int> before, after;
    };
    // Each sum would leave the int range or land where doubling does. xp at 1500000000 plus 0
    // stays as it is, but twice that is 3000000000, above 2147483647, so score alone is clamped.
    // The win and loss cases pass the maximum itself, because the callback's own plus one is what
    // would overflow.
    const Case cases[] = {
        {"coins up",
         Java_com_vessik_ParseX_setUpdateCoins,
         1,
         {{"coins", kMax}},
         {{"coins", kMax}}},
        {"coins by the most",
         Java_com_vessik_ParseX_setUpdateCoins,
         kMax,
         {{"coins", 5}},
         {{"coins", kMax}}},
        {"coins down",
         Java_com_vessik_ParseX_setUpdateCoins,
         kMin,
         {{"coins", -1}},
         {{"coins", kMin}}},
        {"xp up",
         Java_com_vessik_ParseX_setUpdateXp,
         5,
         {{"xp", kMax - 1}},
         {{"xp", kMax}, {"score", kMax}}},
        {"score of a large xp",
         Java_com_vessik_ParseX_setUpdateXp,
         0,
         {{"xp", 1500000000}},
         {{"xp", 1500000000}, {"score", kMax}}},
        {"xp down",
         Java_com_vessik_ParseX_setUpdateXp,
         -5,
         {{"xp", kMin + 1}},
         {{"xp", kMin}, {"score", kMin}}},
        {"wins", Java_com_vessik_ParseX_updateWinCount, kMax, {}, {{"Win", kMax}}},
        {"losses", Java_com_vessik_ParseX_updateLoseCount, kMax, {}, {{"Lose", kMax}}},
    };
    for (const auto& c : cases) {
        for (const char* key : {"coins", "xp", "score", "Win", "Lose"})
            store().deleteValueForKey(key);
        for (auto& [k, v] : c.before) store().setIntegerForKey(k, v);
        // Flushed for the same reason as in the test above: the reload must show what the callback
        // wrote out, not what was held in memory.
        store().flush();
        c.fn(env, thiz, c.arg);
        reloadStore();
        for (auto& [k, v] : c.after)
            EXPECT_EQ(store().getIntegerForKey(k), v) << c.name << " " << k;
    }
}

// The key arrives as an argument, so the callback has to convert a Java string, and the test
// checks both the stored number and that no reference is left over.
TEST_F(CallbackTest, SetStepsStoresUnderTheKeyTheBackendNames) {
    jstring key = str("TEN_SEQ_MATCH_VS_OPO");
    // Taken after the key string is created, so the count includes it. An equal count afterwards
    // means the callback left no local reference of its own and did not delete the caller's.
    size_t refs = env->liveLocalRefs();
    Java_com_vessik_ParseX_setSteps(env, thiz, 7, key);
    EXPECT_EQ(env->liveLocalRefs(), refs);
    env->DeleteLocalRef(key);
    reloadStore();
    EXPECT_EQ(store().getIntegerForKey("TEN_SEQ_MATCH_VS_OPO"), 7);
}

// Takes the date through the file: it is set, the store is reopened, and the query callback must
// then return the same text.
TEST_F(CallbackTest, DateTextIsStoredAndHandedBack) {
    jstring date = str("2024-05-01 10:00");
    Java_com_vessik_ParseX_setNewDate(env, thiz, date);
    env->DeleteLocalRef(date);
    reloadStore();
    EXPECT_EQ(store().getStringForKey("lastOpened"), "2024-05-01 10:00");
    // The callback returns a local reference that the caller owns, hence the null check before
    // converting it and the delete at the end.
    jstring back = Java_com_vessik_ParseX_getDateString(env, thiz);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(JniHelper::jstring2string(back), "2024-05-01 10:00");
    env->DeleteLocalRef(back);
}

TEST_F(CallbackTest, CounterQueriesAnswerTheStoredValues) {
    struct Case {
        const char* key;
        IntAnswer fn;
        int value;
    };
    const Case cases[] = {
        {"Win", Java_com_vessik_ParseX_getWinCount, 12},
        {"Lose", Java_com_vessik_ParseX_getLoseCount, 4},
        {"TEN_SEQ_MATCH_VS_COMP", Java_com_vessik_ParseX_getseqWinsVsComputer, 3},
        {"TEN_SEQ_MATCH_VS_OPO", Java_com_vessik_ParseX_getseqWinsVsPlayer, 6},
        {"TWENTY_OFFLINE_MATCHES", Java_com_vessik_ParseX_getplayVscomputer, 19},
        {"TWENTY_ONLINE_MATCHES", Java_com_vessik_ParseX_getplayVshuman, 27},
    };
    // All the values are stored before the first query and all differ, so a callback that reads
    // the wrong key returns a number that cannot match.
    for (const auto& c : cases) store().setIntegerForKey(c.key, c.value);
    // Each answers its own key, not a neighbour's.
    for (const auto& c : cases) EXPECT_EQ(c.fn(env, thiz), c.value) << c.key;
    // This answer comes from a field of the shared data, not from the store, so it is set
    // separately from the table.
    shared()->leaderboardSkip = 30;
    EXPECT_EQ(Java_com_vessik_ParseX_getSkipCount(env, thiz), 30);
}

// ---- Notifications ----------------------------------------------------------------------------

TEST_F(CallbackTest, NotifyingCallbacksPostTheirNameWithNoObject) {
    struct Case {
        const char* callback;
        NoArgs fn;
        const char* notification;  // nullptr: posts nothing
    };
    // Two callbacks may share a notification: notifLeaderBoardData and hideLoading both post
    // LEADER_BOARD_DATA. Rows with nullptr are callbacks that must stay silent.
    const Case cases[] = {
        {"notifLeaderBoardData", Java_com_vessik_ParseX_notifLeaderBoardData, "LEADER_BOARD_DATA"},
        {"hideLoading", Java_com_vessik_ParseX_hideLoading, "LEADER_BOARD_DATA"},
        {"notifGetAllPlayersFromParse", Java_com_vessik_ParseX_notifGetAllPlayersFromParse,
         "NOTIF_GET_ALL_PLAYERS"},
        {"notifGetKeywordPlayersFromParse", Java_com_vessik_ParseX_notifGetKeywordPlayersFromParse,
         "NOTIF_GET_FILTERED_PLAYERS"},
        {"notifGetUpdatedDetails", Java_com_vessik_ParseX_notifGetUpdatedDetails, "updateDetails"},
        {"notifAutoPilot", Java_com_vessik_ParseX_notifAutoPilot, "AUTO_POILET"},
        {"notifInviteAccpted", Java_com_vessik_ParseX_notifInviteAccpted, "INVITE_ACCEPTED"},
        {"notifCreateMatch", Java_com_vessik_ParseX_notifCreateMatch, "NOTIF_MATCH_CREATED"},
        {"notifMatchNotCreated", Java_com_vessik_ParseX_notifMatchNotCreated,
         "NOTIF_MATCH_NOT_CREATED"},
        {"notifGetRoomsOfPlayer", Java_com_vessik_ParseX_notifGetRoomsOfPlayer,
         "NOTIF_All_PRIVATE_ROOM_NAME_IDS"},
        {"notifInviteesSend", Java_com_vessik_ParseX_notifInviteesSend, "NOTIF_INVITEES_SEND"},
        {"notifGetInvitationsOfPlayer", Java_com_vessik_ParseX_notifGetInvitationsOfPlayer,
         "NOTIF_INVITAIONS"},
        {"userDataReady", Java_com_vessik_ParseX_userDataReady, "NOTIF_IMAGE_READY"},
        {"getAchieveDataNotif", Java_com_vessik_ParseX_getAchieveDataNotif, "ACHIEVEMEMT_DATA"},
        {"getAchievement", Java_com_vessik_ParseX_getAchievement, nullptr},
        {"distributeCards", Java_com_vessik_KXMultiplayerBridge_distributeCards,
         "DISTRIBUTE_CARDS"},
        {"tournamentSuccess", Java_com_vessik_wrapper_KXWrapper_tournamentSuccess, nullptr},
        {"startMultiPlayer", Java_com_vessik_wrapper_KXWrapper_startMultiPlayer, nullptr},
    };
    for (const auto& c : cases) {
        c.fn(env, thiz);
        // Stays empty for a nullptr row. Comparing the whole list also catches a second post or an
        // unexpected text object, which a search for the name would miss.
        std::vector<Posted> want;
        if (c.notification) want.push_back({c.notification, false, ""});
        EXPECT_EQ(posted.drain(), want) << c.callback;
    }
}

TEST_F(CallbackTest, ReceivedTextsArePostedAsTheNotificationObject) {
    struct Case {
        void (*fn)(JNIEnv*, jobject, jstring);
        const char* text;
        const char* notification;
    };
    // The move text must arrive whole, commas included, since the callback does no splitting. The
    // last row shows that an empty string is still posted as an object, with hasText true.
    const Case cases[] = {
        {Java_com_vessik_KXMultiplayerBridge_getMsg, "0,1,9,c,11,17,1,1", "PLAYER_MOVE"},
        {Java_com_vessik_KXMultiplayerBridge_passTurn, "2", "PASS_TURN"},
        {Java_com_vessik_KXMultiplayerBridge_PlayerLeft, "Layla", "PLAYER_LEFT"},
        {Java_com_vessik_KXMultiplayerBridge_getMsg, "", "PLAYER_MOVE"},
    };
    for (const auto& c : cases) {
        jstring s = str(c.text);
        // The argument string belongs to the caller, so the count must be unchanged after the call
        // and the test deletes the string itself.
        size_t refs = env->liveLocalRefs();
        c.fn(env, thiz, s);
        EXPECT_EQ(env->liveLocalRefs(), refs);
        env->DeleteLocalRef(s);
        EXPECT_EQ(posted.drain(), (std::vector<Posted>{{c.notification, true, c.text}}))
            << c.notification;
    }
}

TEST_F(CallbackTest, MessageBoxCallbacksShowTheirTextAndTitle) {
    Java_com_vessik_ParseX_customMessageBox(env, thiz);
    jstring invite = str("Ann invites you to Friday club");
    Java_com_vessik_ParseX_customMessageBoxInvite(env, thiz, invite);
    env->DeleteLocalRef(invite);
    // Both boxes are drained together and come back in the order they were shown, so the indices
    // below follow the order of the calls.
    auto boxes = qe::drainMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "");
    // The expected text is looked up through LanguageManager, as a literal would tie the check to
    // the texts loaded at the moment. The invitation, by contrast, is compared with the exact
    // string passed in.
    EXPECT_EQ(boxes[0].text, LanguageManager::getInstance()->getStringForKey(
                                 "You have already watched the video"));
    EXPECT_EQ(boxes[1].title, "Match Invite");
    EXPECT_EQ(boxes[1].text, "Ann invites you to Friday club");
}

// The refusal's text is the game's own for the code, the price in force filled in; a code
// without one shows the server's sentence in English and the general text in Arabic. The
// screens learn which request it was.
TEST_F(CallbackTest, ARefusalIsToldByItsCodeWithThePriceInForceAndPosted) {
    LanguageManager* texts = LanguageManager::getInstance();
    ASSERT_TRUE(texts->loadFromString(
        R"({"You do not have enough coins , you need %s coins": "short of %s",
            "You have used a referrer code already": "used before",
            "The server refused this; nothing was changed": "refused", "Ooops!": "oops"})",
        "test"));
    // Changes the room price alone. The 150 expected for the hint request is the price already in
    // force, which shows that the request name selects the price.
    shared()->prices.roomPrice = 1200;
    struct Case {
        bool arabic;
        const char *request, *code, *error, *shown;
    };
    // too-many has no entry in the table, so its outcome depends on the language. The last row has
    // neither a code nor a server sentence, and then the general text appears in English too.
    const Case cases[] = {
        {false, "room", "not-enough-coins", "You do not have enough coins.", "short of 1200"},
        {true, "hint", "not-enough-coins", "You do not have enough coins.", "short of 150"},
        {false, "referrer", "referrer-used", "You have used a referrer code already.",
         "used before"},
        {false, "rename", "too-many", "Too many requests; slow down.",
         "Too many requests; slow down."},
        {true, "rename", "too-many", "Too many requests; slow down.", "refused"},
        {false, "", "", "", "refused"},
    };
    for (const Case& c : cases) {
        // Set again on each round, ahead of the call, since the rows switch between the two
        // languages.
        store().setBoolForKey("LANGUAGE", c.arabic);
        jstring request = str(c.request), code = str(c.code), error = str(c.error);
        Java_com_vessik_ParseX_requestRefused(env, thiz, request, code, error);
        for (jstring s : {request, code, error}) env->DeleteLocalRef(s);
        const auto boxes = qe::drainMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.request << " " << c.code;
        EXPECT_EQ(boxes[0].text, c.shown) << c.request << " " << c.code;
        EXPECT_EQ(boxes[0].title, "oops");
        // The object posted is the request name, not the code or the shown text, and an empty
        // request is posted as an empty text object.
        EXPECT_EQ(posted.drain(), (std::vector<Posted>{{"REQUEST_REFUSED", true, c.request}}));
    }
    jstring accepted = str("referrer");
    Java_com_vessik_ParseX_requestAccepted(env, thiz, accepted);
    env->DeleteLocalRef(accepted);
    EXPECT_EQ(posted.drain(), (std::vector<Posted>{{"REQUEST_ACCEPTED", true, "referrer"}}));
    // Acceptance posts its notification but opens no box, unlike a refusal.
    EXPECT_TRUE(qe::drainMessageBoxes().empty());
    // The language flag, the prices and the loaded texts are outside what resetState clears, so
    // they are put back here. updateLanguage comes last, once the flag is false again.
    store().setBoolForKey("LANGUAGE", false);
    shared()->prices = Prices{};
    texts->updateLanguage();
}

// ---- Lists ------------------------------------------------------------------------------------

TEST_F(CallbackTest, ListCallbacksReplaceOrAppendAndReleaseTheElements) {
    // The list pointer refers to the live vector inside a singleton, so reading through it after
    // the call shows the callback's effect directly.
    struct Case {
        const char* callback;
        StringsArg fn;
        std::vector<std::string>* list;
        bool appends;
        const char* notification;  // posted after each delivery, or nullptr
    };
    const Case cases[] = {
        {"setRoomNameAndIds", Java_com_vessik_ParseX_setRoomNameAndIds, &shared()->roomNameAndIds,
         false, "NOTIF_All_PRIVATE_ROOM_NAME_IDS"},
        {"setAllPlayersNameAndIds", Java_com_vessik_ParseX_setAllPlayersNameAndIds,
         &shared()->allPlayersNameAndIds, false, nullptr},
        {"setAllInvitersData", Java_com_vessik_ParseX_setAllInvitersData,
         &shared()->allInvitersData, false, "NOTIF_INVITAIONS"},
        {"setLeaderboardPlayersData", Java_com_vessik_ParseX_setLeaderboardPlayersData,
         &ParseBridge::getSharedInstance()->leaderboardPlayersData, false, nullptr},
        {"setPurchasedVoiceMessages", Java_com_vessik_ParseX_setPurchasedVoiceMessages,
         &shared()->purchasedVoiceMessages, false, nullptr},
        {"setboardData", Java_com_vessik_ParseX_setboardData, &shared()->roomBoardData, true,
         nullptr},
        {"setallPlayerCards", Java_com_vessik_ParseX_setallPlayerCards, &shared()->roomPlayerCards,
         true, nullptr},
    };
    // The separators and the empty middle entry check that elements are stored whole and that none
    // is dropped for being empty.
    const std::vector<std::string> first = {"Room A^r1|Ann^g1^yes^i1^http://p/1", "", "x|y"};
    // Shorter than the first delivery, so a callback that overwrote entries without shrinking the
    // list would leave two old ones behind and fail.
    const std::vector<std::string> second = {"c 4"};
    for (const auto& c : cases) {
        *c.list = {"held before"};
        // Two deliveries tell the modes apart. A replacing list ends as the second delivery alone,
        // one entry; an appending list ends with the held entry, then three, then one, five in all
        // and in that order.
        for (const auto* delivery : {&first, &second}) {
            jobjectArray a = strings(*delivery);
            // Counted with the array already alive. The callback obtains a reference for each
            // element it reads, and those must be gone on return while the array stays for the
            // test to delete.
            size_t refs = env->liveLocalRefs();
            c.fn(env, thiz, a);
            EXPECT_EQ(env->liveLocalRefs(), refs)
                << c.callback << ": element references left behind";
            env->DeleteLocalRef(a);
        }
        std::vector<std::string> want = second;
        if (c.appends) {
            want = {"held before"};
            want.insert(want.end(), first.begin(), first.end());
            want.insert(want.end(), second.begin(), second.end());
        }
        EXPECT_EQ(*c.list, want) << c.callback;
        std::vector<std::string> notes;
        // One post is expected per delivery, so the name appears twice.
        if (c.notification) notes = {c.notification, c.notification};
        EXPECT_EQ(posted.drainNames(), notes) << c.callback;
        c.list->clear();
    }
}

TEST_F(CallbackTest, SetAllPlayerCardsLogsTheNewSize) {
    shared()->roomPlayerCards = {"h 2"};
    jobjectArray a = strings({"c 4", "s 11"});
    Java_com_vessik_ParseX_setallPlayerCards(env, thiz, a);
    env->DeleteLocalRef(a);
    // The logged size is the total after appending, one held card plus two delivered, and not the
    // size of the delivery.
    EXPECT_EQ(countLogLines("SIZE OF PLAYERS CARDS IN PARSE_ANDROID : 3"), 1);
}

// One record is added behind those already held, in contrast to the array callbacks that replace
// their list. Neither the append nor the clear posts anything.
TEST_F(CallbackTest, SingleRecordsAppendAndClearEmpties) {
    shared()->roomBoardData = {"0,-9,-9,-9,-9,12,0,-9"};
    jstring rec = str("0,1,2,c,11,5,1,1");
    Java_com_vessik_ParseX_setboardDataUpdate(env, thiz, rec);
    env->DeleteLocalRef(rec);
    EXPECT_EQ(shared()->roomBoardData,
              (std::vector<std::string>{"0,-9,-9,-9,-9,12,0,-9", "0,1,2,c,11,5,1,1"}));
    shared()->roomNameAndIds = {"A^r1", "B^r2"};
    Java_com_vessik_ParseX_clearRoomNameAndIDs(env, thiz);
    EXPECT_TRUE(shared()->roomNameAndIds.empty());
    EXPECT_TRUE(posted.drain().empty());
}

TEST_F(CallbackTest, IndexedOverwritesTouchNothingOutsideTheList) {
    struct Case {
        int index;
        bool inside;
    };
    // With two entries, index 1 is the last valid one and 2 is the first beyond the end. The
    // negative and the very large index must be rejected as well, without growing the list.
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}, {1 << 30, false}};
    for (const auto& c : cases) {
        shared()->roomNameAndIds = {"A^r1", "B^r2"};
        shared()->roomPlayerCards = {"c 4", "d 9"};
        jstring room = str("A2^r1|Ann^g1^yes^i1^http://p/1");
        jstring card = str("h 11");
        // The two callbacks take their arguments in opposite order: text then index here, index
        // then text for the card.
        Java_com_vessik_ParseX_setRoomNameAndIdsAtIndex(env, thiz, room, c.index);
        Java_com_vessik_ParseX_setplayerCardUpdate(env, thiz, c.index, card);
        env->DeleteLocalRef(room);
        env->DeleteLocalRef(card);
        std::vector<std::string> rooms = {"A^r1", "B^r2"}, cards = {"c 4", "d 9"};
        if (c.inside) {
            rooms[static_cast<size_t>(c.index)] = "A2^r1|Ann^g1^yes^i1^http://p/1";
            cards[static_cast<size_t>(c.index)] = "h 11";
        }
        EXPECT_EQ(shared()->roomNameAndIds, rooms) << c.index;
        EXPECT_EQ(shared()->roomPlayerCards, cards) << c.index;
        // Two calls with a valid index produce one notification between them, and a rejected pair
        // produces none, so screens are not told of a change that did not happen.
        EXPECT_EQ(posted.drainNames(), c.inside ? std::vector<std::string>{"NOTIF_INVITEES_SEND"}
                                                : std::vector<std::string>{})
            << c.index;
        // Both callbacks log their rejection, which makes two lines. Counting drains the log, so
        // lines from the previous index are not counted again.
        EXPECT_EQ(countLogLines("outside the list"), c.inside ? 0 : 2) << c.index;
    }
}

TEST_F(CallbackTest, DealtPositionsReplaceAndAreLogged) {
    // A leftover position that must be gone afterwards, which shows that the callback replaces the
    // list and does not append.
    shared()->removedFullHandCards = {99};
    jintArray a = ints({17, 3, 44});
    Java_com_vessik_ParseX_setremoverdFullHandCards(env, thiz, a);
    env->DeleteLocalRef(a);
    EXPECT_EQ(shared()->removedFullHandCards, (std::vector<int>{17, 3, 44}));
    // Lines are compared whole, with the trailing space and newline. Their order is not checked,
    // and other lines may be present.
    auto lines = qe::drainLogLines();
    for (const char* want : {"17 \n", "3 \n", "44 \n"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(want)), lines.end()) << want;
    EXPECT_TRUE(posted.drain().empty());
}

// ---- Multiplayer state -------------------------------------------------------------------------

TEST_F(CallbackTest, MastersDealReplacesTheIndicesReleasesTheArrayAndPosts) {
    // Two stale indices that the first deal has to remove. The empty deal that follows must clear
    // the list again and still post, so an empty array is not treated as no delivery.
    bridge()->dealtIndices = {5, 5};
    struct Case {
        std::vector<int> deal;
    };
    const Case cases[] = {{{17, 3, 44, 0, 12}}, {{}}};
    for (const auto& c : cases) {
        jintArray a = ints(c.deal);
        size_t refs = env->liveLocalRefs();
        Java_com_vessik_KXMultiplayerBridge_pleaseArrangeYourBoards(env, thiz, a);
        // This callback deletes the caller's array reference, so the count falls by one and the
        // test must not delete it again. The position list callback above leaves its array to the
        // caller.
        EXPECT_EQ(env->liveLocalRefs(), refs - 1) << "the array is released";
        EXPECT_EQ(bridge()->dealtIndices, c.deal);
        EXPECT_EQ(posted.drainNames(), std::vector<std::string>{"DISTRIBUTE_CARDS"})
            << c.deal.size();
    }
}

TEST_F(CallbackTest, RosterAppendsAndReleasesElementsAndArray) {
    // Two deliveries of different length show that names accumulate: two and then one give three,
    // in order of arrival.
    for (const auto& roster :
         {std::vector<std::string>{"Ann", "Omar"}, std::vector<std::string>{"Sara"}}) {
        jobjectArray a = strings(roster);
        size_t refs = env->liveLocalRefs();
        Java_com_vessik_KXMultiplayerBridge_setPlayerNames(env, thiz, a);
        // One fewer than before the call: the element references are released and so is the array
        // itself, which is why no delete follows.
        EXPECT_EQ(env->liveLocalRefs(), refs - 1);
    }
    EXPECT_EQ(bridge()->playerNames, (std::vector<std::string>{"Ann", "Omar", "Sara"}));
    // The room's player count follows the roster, not the room's own lists.
    shared()->roomPlayerNames = {"x"};
    // The roster holds three names and roomPlayerNames holds one, so a result of 3 shows which
    // list was counted.
    Java_com_vessik_ParseX_settotalPlayersInRoom(env, thiz);
    EXPECT_EQ(shared()->totalPlayersInRoom, 3);
}

TEST_F(CallbackTest, TurnAndFlagCallbacksSetTheirFields) {
    // Relies on the reset in SetUp for the starting 0. The field is then checked directly as well
    // as through the getter, so a fault shared by setter and getter would still show.
    EXPECT_EQ(Java_com_vessik_KXMultiplayerBridge_getMyTurn(env, thiz), 0);
    Java_com_vessik_KXMultiplayerBridge_setMyTurn(env, thiz, 2);
    EXPECT_EQ(bridge()->myTurn, 2);
    EXPECT_EQ(Java_com_vessik_KXMultiplayerBridge_getMyTurn(env, thiz), 2);
    // myTurn, currentPlayerTurn and currentTurnInRoom are separate fields, the last one in the
    // shared data, and different numbers are used so that a mix-up between them would show.
    Java_com_vessik_KXMultiplayerBridge_setCurrentPlayerTurn(env, thiz, 1);
    EXPECT_EQ(bridge()->currentPlayerTurn, 1);
    Java_com_vessik_ParseX_setCurrentTurnInRoom(env, thiz, 3);
    EXPECT_EQ(shared()->currentTurnInRoom, 3);

    struct Flag {
        NoArgs fn;
        bool* field;
        bool value;
    };
    const Flag flags[] = {
        {Java_com_vessik_KXMultiplayerBridge_setMaster, &shared()->isMaster, true},
        {Java_com_vessik_KXMultiplayerBridge_setMasterFalse, &shared()->isMaster, false},
        {Java_com_vessik_KXMultiplayerBridge_allSynced, &shared()->allSynced, true},
        {Java_com_vessik_ParseX_isMatchExist, &shared()->roomMatchExists, true},
        {Java_com_vessik_ParseX_isBGTrue, &shared()->appInBackground, true},
        {Java_com_vessik_ParseX_isBGFalse, &shared()->appInBackground, false},
    };
    // The field is first set to the opposite value, so a callback that does nothing fails even
    // where the wanted value is the default.
    for (const auto& f : flags) {
        *f.field = !f.value;
        f.fn(env, thiz);
        EXPECT_EQ(*f.field, f.value);
    }
    EXPECT_TRUE(posted.drain().empty());
}

// Checks for an absence of effects. The list contents and the lastOpened key stay untouched,
// unlike with setNewDate, which stores its text under that key. The element references must still
// be released.
TEST_F(CallbackTest, HostDateListIsReadAndDropped) {
    shared()->roomBoardData = {"kept"};
    jobjectArray a = strings({"2024-05-01", "2024-05-02"});
    size_t refs = env->liveLocalRefs();
    Java_com_vessik_QuintaraActivity_getDate(env, thiz, a);
    EXPECT_EQ(env->liveLocalRefs(), refs);
    env->DeleteLocalRef(a);
    EXPECT_EQ(shared()->roomBoardData, std::vector<std::string>{"kept"});
    EXPECT_FALSE(store().getValue("lastOpened").has_value());
    EXPECT_TRUE(posted.drain().empty());
}

// A null array empties the list as an empty one would, and the notification still goes out, so a
// caller passing null gets the same sequence of events.
TEST_F(CallbackTest, NullArgumentsReadAsEmpty) {
    shared()->roomNameAndIds = {"A^r1"};
    Java_com_vessik_ParseX_setRoomNameAndIds(env, thiz, nullptr);
    EXPECT_TRUE(shared()->roomNameAndIds.empty());
    Java_com_vessik_KXMultiplayerBridge_getMsg(env, thiz, nullptr);
    Java_com_vessik_KXMultiplayerBridge_pleaseArrangeYourBoards(env, thiz, nullptr);
    EXPECT_TRUE(bridge()->dealtIndices.empty());
    // The order follows the three calls. The null message is posted as an empty text object, with
    // hasText true, while the two array callbacks post no object.
    EXPECT_EQ(posted.drain(), (std::vector<Posted>{{"NOTIF_All_PRIVATE_ROOM_NAME_IDS", false, ""},
                                                   {"PLAYER_MOVE", true, ""},
                                                   {"DISTRIBUTE_CARDS", false, ""}}));
}

}  // namespace
