// The HTTP API on a fresh database of each backend (SQLite, PostgreSQL), called in process: the
// refusals table (wrong token, not the creator, not a member, not your turn, illegal move,
// overdrawn), each checked to change nothing, and a room match from creation to a stored move.
#include "front/Api.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ApiFixture.h"
#include "ServerTestSupport.h"

using namespace quintara::server;

// The same device id signs in twice. The second sign-in finds the same player instead of making a
// new one, replaces the name, and hands out a different token.
TEST_P(ApiTest, SignInGivesThreeIdsAndATokenKeptOnlyAsItsHash) {
    Device a = signIn("device-a", "Ann");
    EXPECT_EQ(a.token.size(), 64u);
    Device again = signIn("device-a", "Ann B");
    EXPECT_EQ(again.playerId, a.playerId);
    EXPECT_NE(again.token, a.token);
    // The profile is read with the first token after the second sign-in, so this also checks that
    // a later sign-in on the same device does not end the earlier token.
    EXPECT_EQ(call("GET", "/v1/profile", a.token).json["player"]["name"].GetString(),
              std::string("Ann B"));
    // The scan below reads the database as plain files under dir_, so it runs for SQLite only.
    if (GetParam() != "sqlite") return;
    // Nothing in the database holds the token itself.
    const auto bytes = [&] {
        std::string all;
        // Every file in the directory is read, not one named database file, so anything SQLite
        // keeps beside it, such as a journal, is searched too.
        for (const auto& f : std::filesystem::directory_iterator(dir_)) {
            std::ifstream in(f.path(), std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    }();
    EXPECT_EQ(bytes.find(a.token), std::string::npos);
    // Finding the hash proves that the scan read the right bytes. Without it, the check that the
    // token is absent would also pass on an empty string.
    EXPECT_NE(bytes.find(hashToken(a.token)), std::string::npos);
}

TEST_P(ApiTest, CoinsChangeOnlyThroughTheLedgerAndNeverBelowZero) {
    Device a = signIn("device-a", "Ann");
    EXPECT_EQ(coins(a), 1000);
    // Two power-ups take the balance from 1000 to exactly 0, so each costs 500 here. Spending the
    // last coin is allowed; only the hint after it, which would go below zero, gets 402.
    EXPECT_EQ(call("POST", "/v1/coins/spend", a.token, R"({"what":"power-up"})").status, 200);
    EXPECT_EQ(call("POST", "/v1/coins/spend", a.token, R"({"what":"power-up"})").status, 200);
    auto over = call("POST", "/v1/coins/spend", a.token, R"({"what":"hint"})");
    EXPECT_EQ(over.status, 402);
    EXPECT_EQ(over.json["coins"].GetInt64(), 0);
    EXPECT_EQ(coins(a), 0);
    // The refused spend still told the device its true balance.
    ASSERT_FALSE(pushes_.empty());
    EXPECT_NE(pushes_.back().second.find("\"coins\":0"), std::string::npos);
    // Offline wins are credited in the game's amounts, at most at the capped rate.
    settings_.offlineWinsPerHour = 2;
    // With the cap at 2, two wins are credited at 20 coins each and the third is refused with 429,
    // which leaves the 40 checked below.
    EXPECT_EQ(call("POST", "/v1/coins/earn", a.token, R"({"what":"offline-win"})").status, 200);
    EXPECT_EQ(call("POST", "/v1/coins/earn", a.token, R"({"what":"offline-win"})").status, 200);
    EXPECT_EQ(call("POST", "/v1/coins/earn", a.token, R"({"what":"offline-win"})").status, 429);
    EXPECT_EQ(coins(a), 40);
    // The test moves the clock itself. 3601 seconds is just over one hour, so the two earlier wins
    // no longer count against the cap and the next win is credited, making 60.
    now_ += 3601;
    EXPECT_EQ(call("POST", "/v1/coins/earn", a.token, R"({"what":"offline-win"})").status, 200);
    EXPECT_EQ(call("POST", "/v1/coins/earn", a.token, R"({"what":"jackpot"})").status, 400);
    // A referrer code once, never one's own.
    Device b = signIn("device-b", "Bob");
    // A player's own id serves as the referrer code. The raw string ends just after the opening
    // quote of the value, and the last piece adds the closing quote and brace.
    EXPECT_EQ(call("POST", "/v1/referrer", a.token, R"({"code":")" + a.playerId + "\"}").status,
              400);
    EXPECT_EQ(call("POST", "/v1/referrer", a.token, R"({"code":")" + b.playerId + "\"}").status,
              200);
    EXPECT_EQ(call("POST", "/v1/referrer", a.token, R"({"code":")" + b.playerId + "\"}").status,
              409);
    // 60 is three credited wins of 20, and 750 is the one accepted referral. The capped win, the
    // unknown reason, the player's own code and the repeated code must all have added nothing, or
    // this sum would differ.
    EXPECT_EQ(coins(a), 60 + 750);
}

// A body is one JSON object and nothing after it, in UTF-8; a deeply nested one is refused
// as any other bad body, with or without a token, and changes nothing.
TEST_P(ApiTest, BodiesAreReadStrictlyAndNoNestingExhaustsTheServer) {
    Device a = signIn("device-a", "Ann");
    // 150000 opening brackets with no closing one. A parser that calls itself for each level would
    // need that many stack frames, so getting an answer at all is part of the check.
    const std::string deep(150000, '[');
    // The bodies are, in order, an object with text after it, two objects in a row, a string
    // holding the byte 0xff, which never occurs in UTF-8, and the deep nesting.
    for (const std::string& body :
         {std::string(R"({"what":"hint"}garbage)"), std::string(R"({"what":"hint"} {})"),
          std::string("{\"what\":\"h\xffnt\"}"), deep}) {
        // The message shows only the first 30 characters, since the nested body would otherwise
        // flood the log.
        EXPECT_EQ(call("POST", "/v1/coins/spend", a.token, body).status, 400) << body.substr(0, 30);
        // Only "not 200" is asked here, because without a token the request may be refused for the
        // token or for the body, and either will do.
        EXPECT_NE(call("POST", "/v1/me/picture/x", "", body).status, 200);
    }
    EXPECT_EQ(coins(a), 1000);
    // A newline after the object is plain whitespace and must still be accepted: the strict
    // reading refuses further content, not a trailing line end. It also shows that the server
    // still serves after the bad bodies.
    EXPECT_EQ(call("POST", "/v1/coins/spend", a.token, "{\"what\":\"hint\"}\n").status, 200);
}

// The prices and rewards come from the settings, under their keys, with the sign-in and the
// profile; what is not a price (the starting coins, the caps) stays on the server.
TEST_P(ApiTest, SignInAndProfileCarryThePricesOfTheSettings) {
    // The prices are changed on the running fixture before the sign-in, to values picked by the
    // test, so an answer built from fixed numbers would not pass.
    settings_.hintPrice = 120;
    settings_.voiceSendPrice = 70;
    settings_.onlineWinCoins = 65;
    auto in = call("POST", "/v1/sign-in", "", R"({"deviceId":"device-a","name":"Ann"})");
    ASSERT_EQ(in.status, 200);
    auto profile = call("GET", "/v1/profile", in.json["token"].GetString());
    // One loop checks both answers, so the sign-in and the profile cannot drift apart in the
    // prices they carry.
    for (const rapidjson::Document* answer : {&in.json, &profile.json}) {
        ASSERT_TRUE(answer->HasMember("prices") && (*answer)["prices"].IsObject());
        const auto& prices = (*answer)["prices"];
        // The check runs both ways over the server's own table of settings: a key marked as told
        // must be present with its current value, and one not marked must be absent. A setting
        // added to that table is covered without a change here.
        for (const SettingKey& k : settingKeys()) {
            const std::string key(k.key);
            EXPECT_EQ(prices.HasMember(key.c_str()), k.told) << key;
            if (k.told) {
                EXPECT_EQ(prices[key.c_str()].GetInt64(), settings_.*(k.member)) << key;
            }
        }
    }
    // These checks name their keys outright. The loop above trusts the told mark of the table, so
    // a key marked wrongly there would pass it and be caught only here.
    EXPECT_EQ(in.json["prices"]["hintPrice"].GetInt64(), 120);
    EXPECT_EQ(in.json["prices"]["voiceSendPrice"].GetInt64(), 70);
    EXPECT_EQ(in.json["prices"]["onlineWinCoins"].GetInt64(), 65);
    EXPECT_FALSE(in.json["prices"].HasMember("startingCoins"));
    EXPECT_FALSE(in.json["prices"].HasMember("offlineWinsPerHour"));
}

// A spend names what it buys and is charged that price of the settings, with a ledger row of
// that reason; a reason the server does not sell is refused and charges nothing.
TEST_P(ApiTest, ASpendIsChargedThePriceOfItsReason) {
    settings_.hintPrice = 120;
    settings_.powerUpPrice = 300;
    settings_.voiceSendPrice = 70;
    Device a = signIn("device-a", "Ann");
    const Id id = std::stoll(a.playerId);
    struct Case {
        const char* what;
        int status;
        std::int64_t coins;  // after it
    };
    // The rows depend on their order, as each balance follows from the one before: 1000 - 120 =
    // 880, 880 - 70 = 810, 810 - 300 = 510. The last three must leave 510. "video" and
    // "offline-win" are reasons for earning, and the spend route must not take them.
    for (const Case& c :
         {Case{"hint", 200, 880}, Case{"voice-send", 200, 810}, Case{"power-up", 200, 510},
          Case{"video", 400, 510}, Case{"offline-win", 400, 510}, Case{"", 400, 510}}) {
        auto r =
            call("POST", "/v1/coins/spend", a.token, std::string(R"({"what":")") + c.what + "\"}");
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status != 200) {
            EXPECT_STREQ(r.json["code"].GetString(), "unknown-reason") << c.what;
        }
        EXPECT_EQ(coins(a), c.coins) << c.what;
    }
    // The ledger is read straight from the storage, not through the API, to show that each
    // purchase left one row under its own reason.
    for (const char* reason : {"hint", "voice-send", "power-up"})
        EXPECT_EQ(storage_->countLedger(id, reason, 0).value(), 1) << reason;
    EXPECT_EQ(call("GET", "/v1/profile", a.token).json["player"]["powerUps"].GetInt(), 1);
}

// Every refusal a device shows carries a stable code beside the English sentence, so the
// device says it in the player's language; the 402 also carries the true balance.
TEST_P(ApiTest, RefusalsNameTheirCode) {
    // With both caps at zero the very first reward is refused, so the table needs no requests to
    // use the caps up.
    settings_.videoRewardsPerDay = 0;
    settings_.offlineWinsPerHour = 0;
    Device ann = signIn("device-a", "Ann"), bob = signIn("device-b", "Bob");
    const std::string room = call("POST", "/v1/rooms", ann.token, R"({"title":"Friday"})")
                                 .json["room"]["roomId"]
                                 .GetString();
    // Bob uses Ann's code and buys the voice message once here, so that the same two requests in
    // the table meet "referrer-used" and "voice-owned".
    ASSERT_EQ(call("POST", "/v1/referrer", bob.token, R"({"code":")" + ann.playerId + "\"}").status,
              200);
    ASSERT_EQ(
        call("POST", "/v1/voice-messages", bob.token, R"({"item":"ENGLISH/AMERICAN/3"})").status,
        200);
    struct Case {
        std::string method, target, token, body;
        int status;
        const char* code;
    };
    // Near misses are kept apart: the code "12ab" is malformed and gives 400, while "999999" is
    // well formed but belongs to no player and gives 404. The token in the last row has the right
    // length, 64 characters, but was never issued.
    const std::vector<Case> cases = {
        {"POST", "/v1/coins/spend", ann.token, R"({"what":"hint"})", 402, "not-enough-coins"},
        {"POST", "/v1/rooms", ann.token, R"({"title":"Second"})", 402, "not-enough-coins"},
        {"POST", "/v1/rooms", bob.token, R"({"title":"Pro","professional":true})", 403,
         "professional-xp"},
        {"POST", "/v1/coins/earn", bob.token, R"({"what":"video"})", 429, "video-cap"},
        {"POST", "/v1/coins/earn", bob.token, R"({"what":"offline-win"})", 429, "offline-win-cap"},
        {"POST", "/v1/referrer", ann.token, R"({"code":")" + ann.playerId + "\"}", 400,
         "referrer-own"},
        {"POST", "/v1/referrer", ann.token, R"({"code":"12ab"})", 400, "referrer-invalid"},
        {"POST", "/v1/referrer", ann.token, R"({"code":"999999"})", 404, "referrer-unknown"},
        {"POST", "/v1/referrer", bob.token, R"({"code":")" + ann.playerId + "\"}", 409,
         "referrer-used"},
        {"POST", "/v1/voice-messages", bob.token, R"({"item":"ENGLISH/AMERICAN/3"})", 409,
         "voice-owned"},
        {"PUT", "/v1/rooms/" + room, bob.token, R"({"title":"Mine"})", 403, "not-creator"},
        {"PUT", "/v1/rooms/987654", ann.token, R"({"title":"Mine"})", 404, "no-room"},
        {"PUT", "/v1/rooms/" + room, ann.token, R"({"title":""})", 400, "bad-title"},
        {"GET", "/v1/profile", std::string(64, 'a'), "", 401, "sign-in"},
    };
    // The balances are taken after the setup and before the table, so any change afterwards comes
    // from a refused request. Ann must be at 0, or the two rows that expect 402 would test
    // nothing.
    const std::int64_t annCoins = coins(ann), bobCoins = coins(bob);
    ASSERT_EQ(annCoins, 0);
    for (const Case& c : cases) {
        auto r = call(c.method, c.target, c.token, c.body);
        EXPECT_EQ(r.status, c.status) << c.code;
        // This has to stop the test, because RapidJSON asserts when a missing member is read by
        // name, as the next lines do.
        ASSERT_TRUE(r.json.HasMember("code") && r.json.HasMember("error")) << c.code;
        EXPECT_STREQ(r.json["code"].GetString(), c.code);
        EXPECT_GT(r.json["error"].GetStringLength(), 10u) << c.code << ": a sentence";
        // The comparison works in both directions: the balance must come with a 402 and must not
        // appear in any other refusal of the table.
        EXPECT_EQ(r.json.HasMember("coins"), c.status == 402) << c.code;
    }
    EXPECT_EQ(coins(ann), annCoins);
    EXPECT_EQ(coins(bob), bobCoins);
    EXPECT_EQ(
        std::string(call("GET", "/v1/rooms", ann.token).json["rooms"][0]["title"].GetString()),
        "Friday");
}

TEST_P(ApiTest, RefusedRequestsChangeNothing) {
    Device ann = signIn("device-a", "Ann"), bob = signIn("device-b", "Bob"),
           eve = signIn("device-e", "Eve");
    auto room = call("POST", "/v1/rooms", ann.token, R"({"title":"Friday"})");
    ASSERT_EQ(room.status, 200);
    const std::string id = room.json["room"]["roomId"].GetString();
    const std::string base = "/v1/rooms/" + id;
    // Nobody else in it: the game's record is the header alone (the game offers the picker).
    EXPECT_EQ(std::string(call("GET", "/v1/rooms", ann.token).json["records"][0].GetString()),
              "Friday^" + id);
    ASSERT_EQ(call("POST", base + "/invitations", ann.token,
                   R"({"invitationIds":[")" + bob.invitationId + "\"]}")
                  .status,
              200);
    // The invitation is answered under the id of the room, not under an id of its own. Eve's
    // attempt on the same path below therefore gives 404, as she was not invited.
    ASSERT_EQ(call("POST", "/v1/invitations/" + id, bob.token, R"({"status":"accepted"})").status,
              200);
    {
        const std::string record =
            call("GET", "/v1/rooms", ann.token).json["records"][0].GetString();
        // rfind with position 0 looks only at the start of the string, so this is a prefix test:
        // the header comes first, then Ann, and Bob further on.
        EXPECT_EQ(record.rfind("Friday^" + id + "|Ann^", 0), 0u) << record;
        EXPECT_NE(record.find("|Bob^"), std::string::npos) << record;
        EXPECT_NE(record.find("^yes^" + bob.invitationId + "^"), std::string::npos) << record;
    }
    // Ann deals: every card from the top of the deck.
    auto state = MatchState::fromRoomDeal(layout_, 2, std::vector<int>(14, 0), 0);
    ASSERT_TRUE(state.ok());
    std::string hands = "[";
    // Builds a JSON array by hand. The text is longer than the opening bracket only after the
    // first name, so names A and B give ["A","B"] with no leading comma.
    for (const auto& n : state->handNames()) hands += (hands.size() > 1 ? ",\"" : "\"") + n + "\"";
    hands += "]";
    const std::string matchBody = R"({"records":["0,-9,-9,-9,-9,0,0,-9"],"hands":)" + hands +
                                  R"(,"dealt":[0,0,0,0,0,0,0,0,0,0,0,0,0,0]})";
    // Bob is a member by now, so this 403 shows that joining the room is not enough to start its
    // match.
    ASSERT_EQ(call("POST", base + "/match", bob.token, matchBody).status, 403);
    auto created = call("POST", base + "/match", ann.token, matchBody);
    ASSERT_EQ(created.status, 200);
    // Both records are made from the opening position. Ann's is used for the wrong senders too, so
    // those refusals concern who sends it, not the move.
    const std::string annMove = *test_support::legalRecord(state.value(), 0);
    const std::string bobMove = *test_support::legalRecord(state.value(), 1);

    struct Case {
        const char* what;
        std::string method, target, token, body;
        int status;
    };
    // All rows run against the same room and match. None may change anything, so the single set of
    // checks after the loop covers them all.
    const std::vector<Case> cases = {
        {"no token", "GET", "/v1/profile", "", "", 401},
        {"wrong token", "POST", "/v1/coins/spend", std::string(64, 'a'), R"({"what":"hint"})", 401},
        {"malformed token", "POST", base + "/match/records", "x",
         R"({"record":")" + annMove + "\"}", 401},
        {"not the creator renames", "PUT", base, bob.token, R"({"title":"Mine"})", 403},
        {"not the creator deletes", "DELETE", base, bob.token, "", 403},
        {"not the creator invites", "POST", base + "/invitations", bob.token,
         R"({"invitationIds":[")" + eve.invitationId + "\"]}", 403},
        {"not a member reads", "GET", base + "/match", eve.token, "", 403},
        {"not a member moves", "POST", base + "/match/records", eve.token,
         R"({"record":")" + annMove + "\"}", 403},
        {"not your turn", "POST", base + "/match/records", bob.token,
         R"({"record":")" + bobMove + "\"}", 409},
        {"illegal move", "POST", base + "/match/records", ann.token,
         R"({"record":"0,0,0,c,1,0,1,1"})", 403},
        {"broken record", "POST", base + "/match/records", ann.token, R"({"record":"0,0,0"})", 400},
        {"invitation not yours", "POST", "/v1/invitations/" + id, eve.token,
         R"({"status":"accepted"})", 404},
        {"overdrawn", "POST", "/v1/rooms", ann.token, R"({"title":"Second"})", 402},
        {"bad JSON", "POST", "/v1/coins/spend", ann.token, "{\"what\":", 400},
        {"bad field", "POST", "/v1/rooms", bob.token, R"({"title":7})", 400},
        {"oversized field", "POST", "/v1/rooms", bob.token,
         R"({"title":")" + std::string(300, 't') + "\"}", 400},
    };
    const std::int64_t annCoins = coins(ann), bobCoins = coins(bob);
    for (const Case& c : cases) {
        auto r = call(c.method, c.target, c.token, c.body);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_TRUE(r.json.IsObject() && r.json.HasMember("error")) << c.what;
    }
    EXPECT_EQ(coins(ann), annCoins);
    EXPECT_EQ(coins(bob), bobCoins);
    auto match = call("GET", base + "/match", bob.token);
    // The count of 1 is the record the match was created with. The turn is still at seat 0, so no
    // refused move was stored or passed the turn on.
    EXPECT_EQ(match.json["recordCount"].GetInt(), 1);
    EXPECT_EQ(match.json["toMove"].GetInt(), 0);
    EXPECT_EQ(match.json["mySeat"].GetInt(), 1);
    auto rooms = call("GET", "/v1/rooms", ann.token);
    EXPECT_EQ(rooms.json["rooms"][0]["title"].GetString(), std::string("Friday"));

    // The legal move is stored, pushed to Bob, and hands him the turn.
    pushes_.clear();
    auto stored =
        call("POST", base + "/match/records", ann.token, R"({"record":")" + annMove + "\"}");
    // The error text is read only when the assertion fails, since GoogleTest evaluates the
    // streamed part only then. An accepted move need not carry that member.
    ASSERT_EQ(stored.status, 200) << stored.json["error"].GetString();
    EXPECT_EQ(stored.json["toMove"].GetInt(), 1);
    ASSERT_EQ(pushes_.size(), 1u);
    EXPECT_EQ(std::to_string(pushes_[0].first), bob.playerId);
    EXPECT_NE(pushes_[0].second.find(annMove), std::string::npos);
    // A second copy of the same move is now out of turn.
    EXPECT_EQ(
        call("POST", base + "/match/records", ann.token, R"({"record":")" + annMove + "\"}").status,
        409);
    // after=1 skips the one record the match began with, so only Ann's move comes back. The hands
    // are still sent whole, so a device that catches up gets the full deal.
    auto caughtUp = call("GET", base + "/match?after=1", bob.token);
    ASSERT_EQ(caughtUp.json["records"].Size(), 1u);
    EXPECT_EQ(caughtUp.json["records"][0].GetString(), annMove);
    EXPECT_EQ(caughtUp.json["hands"].Size(), 14u);
    // The match is not over: the creator cannot delete it.
    EXPECT_EQ(call("DELETE", base + "/match", ann.token).status, 409);
}

TEST_P(ApiTest, ARoomMatchPlayedToItsEndCreditsTheWinnerOnce) {
    Device ann = signIn("device-a", "Ann"), bob = signIn("device-b", "Bob");
    const std::string id = call("POST", "/v1/rooms", ann.token, R"({"title":"Long"})")
                               .json["room"]["roomId"]
                               .GetString();
    const std::string base = "/v1/rooms/" + id;
    call("POST", base + "/invitations", ann.token,
         R"({"invitationIds":[")" + bob.invitationId + "\"]}");
    call("POST", "/v1/invitations/" + id, bob.token, R"({"status":"accepted"})");
    // The mirror plays the same match locally and decides whose turn it is and which record to
    // send. It must start from the same deal as the request below, or the server would soon refuse
    // its moves.
    auto mirror = MatchState::fromRoomDeal(layout_, 2, std::vector<int>(14, 0), 0);
    std::string hands = "[";
    for (const auto& n : mirror->handNames()) hands += (hands.size() > 1 ? ",\"" : "\"") + n + "\"";
    ASSERT_EQ(call("POST", base + "/match", ann.token,
                   R"({"records":["0,-9,-9,-9,-9,0,0,-9"],"hands":)" + hands +
                       R"(],"dealt":[0,0,0,0,0,0,0,0,0,0,0,0,0,0]})")
                  .status,
              200);
    // Indexed by seat: the creator sits at 0 and Bob at 1.
    const Device* seats[2] = {&ann, &bob};
    int stored = 0;
    while (!mirror->over()) {
        const int seat = mirror->toMove();
        auto record = test_support::legalRecord(mirror.value(), seat);
        // A player without a legal move sends a pass instead, so the loop cannot stall on a
        // blocked hand. Its last argument counts from one: 1 for Ann, 2 for Bob.
        const std::string text = record ? *record
                                        : quintara::rules::formatMoveRecord(
                                              quintara::rules::roomPassRecord(seat, 0, seat + 1));
        auto r = call("POST", base + "/match/records", seats[seat]->token,
                      R"({"record":")" + text + "\"}");
        ASSERT_EQ(r.status, 200) << text << ": "
                                 << (r.json.HasMember("error") ? r.json["error"].GetString() : "");
        // The mirror moves on only after the server has accepted the record, which keeps the two
        // in step. If their rules differed, a later request would fail with the record in the
        // message.
        mirror->applyRecord(seat, text);
        ++stored;
    }
    auto final = call("GET", base + "/match", bob.token);
    EXPECT_TRUE(final.json["ended"].GetBool());
    // The extra one is the record the match was created with, which the loop did not send.
    EXPECT_EQ(final.json["recordCount"].GetInt(), stored + 1);
    const int winner = mirror->winnerChip();
    // A RapidJSON document cannot be copied. It is taken from the temporary answer here, so it is
    // moved out and outlives the call.
    auto profileOf = [&](const Device& d) { return call("GET", "/v1/profile", d.token).json; };
    auto a = profileOf(ann), b = profileOf(bob);
    // A winner of 0 means that nobody won, and then neither player may gain a win or a loss.
    // Otherwise the sums must be exactly 1, which would catch a result credited twice or to both.
    EXPECT_EQ(a["player"]["wins"].GetInt() + b["player"]["wins"].GetInt(), winner != 0 ? 1 : 0);
    EXPECT_EQ(a["player"]["losses"].GetInt() + b["player"]["losses"].GetInt(), winner != 0 ? 1 : 0);
    if (winner != 0) {
        auto& w = winner == 1 ? a : b;
        auto& l = winner == 1 ? b : a;
        EXPECT_EQ(w["player"]["wins"].GetInt(), 1);
        // Both players are new, so the winner's whole XP is the reward of this one match.
        EXPECT_EQ(w["player"]["xp"].GetInt(), settings_.onlineWinXp);
        EXPECT_EQ(l["player"]["losses"].GetInt(), 1);
    }
    // Nothing more can be stored; the creator may now delete the match, once.
    EXPECT_EQ(
        call("POST", base + "/match/records", ann.token, R"({"record":"0,-9,-9,-9,-9,0,1,1"})")
            .status,
        409);
    // The order matters: Bob's refusal has to come while the match still exists, since after Ann's
    // deletion the match answers 404.
    EXPECT_EQ(call("DELETE", base + "/match", bob.token).status, 403);
    EXPECT_EQ(call("DELETE", base + "/match", ann.token).status, 200);
    EXPECT_EQ(call("GET", base + "/match", bob.token).status, 404);
    // Compared with the profile read before the deletion: removing the match must neither take the
    // win back nor credit it again.
    EXPECT_EQ(profileOf(ann)["player"]["wins"].GetInt(), a["player"]["wins"].GetInt());
}

// Each test runs once per backend. The lambda uses the value as the suffix of the test name, so a
// failure shows its backend; GoogleTest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Backends, ApiTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& param) { return param.param; });
