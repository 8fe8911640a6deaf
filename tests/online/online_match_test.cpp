// Real-time matches through a real server: matchmaking and the deal, a whole match played
// by taps on both devices to three sequences (both boards equal, the server credits the
// winner), a pass on a silent 30 seconds, a departure, a quit, and the auto-pilot offer when
// nobody else comes.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "OnlineSupport.h"
#include "PostgresCluster.h"
#include "ProcessSupport.h"

namespace {

// Malformed text raises nothing here: the returned document stays null, so a caller has to test
// IsObject() before it looks up a member, as counter() does.
rapidjson::Document parse(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str());
    return d;
}

// The server's counters of a game's player.
rapidjson::Document profileOf(ServerProcess& server, const OnlineGame& game) {
    // The request carries the game's own session token, so the token picks the player. A status
    // other than 200 is recorded without stopping the caller, and the body is parsed all the same.
    auto [status, body] = server.request("GET", "/v1/profile", game.token());
    EXPECT_EQ(status, 200) << body;
    return parse(body);
}

// Gives -1 when the profile is no object or has no "player", a value none of the tests expects, so
// a failed request shows up as a wrong counter instead of a crash. The key itself must exist,
// because RapidJSON asserts on a missing member.
std::int64_t counter(const rapidjson::Document& profile, const char* key) {
    return profile.IsObject() && profile.HasMember("player") ? profile["player"][key].GetInt64()
                                                             : -1;
}

}  // namespace

// Both devices catch up with what the other sent, and run their frames.
void settleBoth(OnlineGame& ann, OnlineGame& bob) {
    // Two rounds, because Ann syncs first: what Bob sends during his sync can reach Ann in the
    // second round at the earliest. The ASSERTs leave this helper only, so a caller goes on unless
    // it checks for failures itself.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ann.sync());
        ASSERT_TRUE(bob.sync());
    }
    // The frames run after both syncs, so they work on what has just arrived. They also use up one
    // second of the running turn on each device, which tests of the remaining time have to allow
    // for.
    ann.advance(1);
    bob.advance(1);
}

// Asks the device afresh on each call. A reply without "gameOver", as when no match is on show,
// counts as not over, so loops that wait on it keep waiting.
bool over(OnlineGame& g) {
    auto m = g.match();
    return m.IsObject() && m.HasMember("gameOver") && m["gameOver"].GetBool();
}

// Plays turns by taps until both devices are over (`ann` is the master); `each` runs after
// every turn. Returns the number of plays (passes not counted).
int playToTheEnd(OnlineGame& ann, OnlineGame& bob, Style annStyle, Style bobStyle,
                 const std::function<void(int)>& each) {
    int plays = 0;
    // Both devices must report the end, not just the one that made the last move. The limit of 400
    // turns keeps a match that never finishes from hanging the test.
    for (int turn = 0; turn < 400 && !(over(ann) && over(bob)); ++turn) {
        // Ann is asked first, so she would be taken if both devices claimed the turn; the loop
        // itself does not check that they exclude each other.
        OnlineGame* mover = ann.mayMove() ? &ann : bob.mayMove() ? &bob : nullptr;
        EXPECT_NE(mover, nullptr) << "nobody may move at turn " << turn;
        // The EXPECT above does not stop the function, so this break is what keeps the null
        // pointer from being used below.
        if (!mover) break;
        const bool master = mover == &ann;
        auto m = mover->match();
        // The master plays chip 1 and the other device chip 2, the same numbers that "winnerChip"
        // reports at the end. An empty result means that no card in the hand can be played.
        auto play = choosePlay(m, master ? 1 : 2, master ? annStyle : bobStyle);
        if (play) {
            EXPECT_TRUE(mover->play(*play)) << "turn " << turn;
            ++plays;
        } else {
            mover->advance(31);  // no card fits: the turn passes on time-out
        }
        // Runs before settleBoth, when the mover has made its move but the other device has not
        // yet synced. A callback can therefore disturb the connection at exactly that point, as
        // the dropped connection test does.
        if (each) each(turn);
        settleBoth(ann, bob);
        EXPECT_EQ(boardText(ann.match()), boardText(bob.match())) << "after turn " << turn;
        // HasFailure covers the whole test so far, including failures inside `each` and
        // settleBoth, whose ASSERTs return from their own function only. Stopping here keeps one
        // mismatch from being repeated for hundreds of turns.
        if (::testing::Test::HasFailure()) break;
    }
    return plays;
}

namespace {

// Gives each test its own server and two freshly signed-in games, already seated at one table with
// Ann as master. The tests start from there, with the opening animations over and Ann to move.
class RealTimeMatch : public ::testing::Test {
  protected:
    // A fatal failure in here makes GoogleTest skip the test body, so the tests may rely on a
    // running match. Ann must go online before Bob: the first in the queue becomes the master and
    // moves first.
    void SetUp() override {
        ASSERT_NE(server.port(), 0) << "quintara-server did not start";
        ASSERT_TRUE(ann.playOnline());
        ASSERT_TRUE(bob.playOnline());
        settle();
        // The table opens with a slide and the hands fly in: taps wait until they are done.
        ann.advance(2);
        bob.advance(2);
    }
    void settle() { ::settleBoth(ann, bob); }
    // The leading :: is needed because this member hides the free function of the same name;
    // without it the call would be looked up in the class and not compile.
    int playToTheEnd(Style annStyle, Style bobStyle, const std::function<void(int)>& each = {}) {
        return ::playToTheEnd(ann, bob, annStyle, bobStyle, each);
    }
    // Here the :: prevents endless recursion, since the member has the same parameters as the free
    // function.
    bool over(OnlineGame& g) { return ::over(g); }

    // A device without a socket for 2 s has left.
    ServerProcess server{"match", R"({"awaySeconds":2})"};
    // Both games are built from `server`, so they must stay declared after it. Members are
    // destroyed in reverse order, which also ends the games before the server goes away.
    OnlineGame ann{server, "Ann"};
    OnlineGame bob{server, "Bob"};
};

TEST_F(RealTimeMatch, MatchmakingDealsTheSameDeckOnBothDevices) {
    // The shared state shows what each device was told about the match, while match() below shows
    // the table built from it. Checking both ties the deal that was sent to the cards on show.
    auto a = ann.shared(), b = bob.shared();
    EXPECT_TRUE(a["isMaster"].GetBool()) << "the first in the queue deals";
    EXPECT_FALSE(b["isMaster"].GetBool());
    EXPECT_EQ(b["masterCardIndices"].Size(), 15u) << "7 cards each and the face-up card";
    auto ma = ann.match(), mb = bob.match();
    ASSERT_TRUE(ma["ok"].GetBool());
    ASSERT_TRUE(mb["ok"].GetBool());
    EXPECT_EQ(ma["hand"].Size(), 7u);
    EXPECT_EQ(mb["hand"].Size(), 7u);
    // The 15 dealt cards and these 89 make 104, which is two packs of 52.
    EXPECT_EQ(ma["deckSize"].GetInt(), 89);
    EXPECT_EQ(mb["deckSize"].GetInt(), 89);
    EXPECT_STREQ(ma["nextCard"].GetString(), mb["nextCard"].GetString());
    EXPECT_TRUE(ann.mayMove()) << "the master moves first";
    EXPECT_FALSE(bob.mayMove());
    EXPECT_EQ(boardText(ma), boardText(mb));
}

TEST_F(RealTimeMatch, AWholeMatchByTapsEndsEqualOnBothAndTheServerCreditsTheWinner) {
    // Ann tries to build sequences and Bob plays quietly, so the result is predictable enough to
    // name the winner below.
    const int moves = playToTheEnd(Style::Builder, Style::Quiet);
    auto ma = ann.match(), mb = bob.match();
    ASSERT_TRUE(ma["gameOver"].GetBool());
    ASSERT_TRUE(mb["gameOver"].GetBool());
    EXPECT_EQ(ma["winnerChip"].GetInt(), 1);
    EXPECT_EQ(mb["winnerChip"].GetInt(), 1);
    // Index 0 of "sequenceCount" belongs to chip 1, the master. Both copies must hold the count,
    // since each device works out its own table.
    EXPECT_EQ(ma["sequenceCount"][0].GetInt(), 3);
    EXPECT_EQ(mb["sequenceCount"][0].GetInt(), 3);
    EXPECT_GT(moves, 10);

    // The server credited the match once: the win to Ann, the loss to Bob.
    ASSERT_TRUE(ann.sync());
    ASSERT_TRUE(bob.sync());
    auto pa = profileOf(server, ann), pb = profileOf(server, bob);
    // Players start with 1000 coins and a win adds 50, so Ann has 1050 while Bob, who lost, stays
    // at 1000. Crediting the match once per device would show here as 1100.
    EXPECT_EQ(counter(pa, "coins"), 1050);
    EXPECT_EQ(counter(pa, "xp"), 3);
    EXPECT_EQ(counter(pa, "wins"), 1);
    EXPECT_EQ(counter(pb, "losses"), 1);
    EXPECT_EQ(counter(pb, "coins"), 1000);
    EXPECT_EQ(ann.kvInt("coins"), 1050) << "the server's counters reach the game";
    EXPECT_EQ(ann.kvInt("xp"), 3);
}

TEST_F(RealTimeMatch, ThirtySilentSecondsPassTheTurn) {
    const std::string before = ann.match()["nextCard"].GetString();
    // One second more than the 30 a turn lasts. This moves Ann's own game clock without any real
    // waiting.
    ann.advance(31);
    settle();
    EXPECT_FALSE(ann.mayMove());
    EXPECT_TRUE(bob.mayMove()) << "the pass hands the turn on";
    auto mb = bob.match();
    EXPECT_EQ(mb["deckSize"].GetInt(), 89) << "a pass draws no card";
    // settle() ran one second of frames on Bob's device after the pass, so about 29 are left; the
    // bound of 28 allows one more for rounding.
    EXPECT_GE(mb["moveSeconds"].GetInt(), 28) << "a fresh 30 seconds, one frame second gone";
    // Bob now plays a card on the server's copy too, so the pass was accepted there.
    auto play = choosePlay(mb, 2, Style::Quiet);
    ASSERT_TRUE(play.has_value());
    ASSERT_TRUE(bob.play(*play));
    settle();
    EXPECT_TRUE(ann.mayMove());
    EXPECT_EQ(boardText(ann.match()), boardText(bob.match()));
}

TEST_F(RealTimeMatch, ThePowerUpRemovesAChipOnEveryDeviceAndIsPaidOnTheServer) {
    ASSERT_TRUE(ann.mayMove());
    auto first = choosePlay(ann.match(), 1, Style::Quiet);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(ann.play(*first));
    settle();
    auto second = choosePlay(bob.match(), 2, Style::Quiet);
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(bob.play(*second));
    settle();
    // The removal below proves something only if Bob's chip has reached Ann's board first.
    ASSERT_TRUE(ann.match()["board"][second->cell]["hasChip"].GetBool());
    // Ann turns a plain card into a one-eyed jack and takes Bob's chip away with it.
    auto now = ann.match();
    // This array is a view into `now`, so that document has to stay alive and unchanged while the
    // hand is read.
    auto hand = now["hand"].GetArray();
    int plain = 0;
    // Skips cards whose text ends in " 11", the jacks, to find one worth converting. With jacks in
    // the first two places `plain` becomes 2. The size test comes first, so the loop never reads
    // past the end of the hand.
    while (plain < static_cast<int>(hand.Size()) &&
           std::string(hand[static_cast<rapidjson::SizeType>(plain)].GetString()).ends_with(" 11"))
        ++plain;
    // Hand cards are tapped by tag 400 plus their index and board cells by 600 plus the cell
    // number, so the third card is 402 and cell 25 is 625. The card must be selected before the
    // power-up button is tapped, and converted before the cell is.
    ASSERT_TRUE(ann.tapTag(400 + plain));
    ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/msg_btm.png"})"));
    ASSERT_TRUE(ann.tapTag(600 + second->cell));
    settle();
    EXPECT_FALSE(ann.match()["board"][second->cell]["hasChip"].GetBool());
    EXPECT_FALSE(bob.match()["board"][second->cell]["hasChip"].GetBool())
        << "the server accepted the converted card and relayed the removal";
    EXPECT_EQ(boardText(ann.match()), boardText(bob.match()));
    EXPECT_TRUE(bob.mayMove());
    // 1000 coins at the start less the default power-up price of 500.
    EXPECT_EQ(counter(profileOf(server, ann), "coins"), 500);
}

TEST_F(RealTimeMatch, ADepartureMakesTheOneWhoStaysTheWinner) {
    EXPECT_EQ(bob.finish(), 0);
    // The server notices an absence in real time, after 2 seconds, so the loop really sleeps: 50
    // rounds of 100 ms give it at least 5 seconds. Ann's game clock moves 25 seconds at most
    // meanwhile, less than a full turn.
    for (int i = 0; i < 50 && !over(ann); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(ann.sync());
        ann.advance(0.5);
    }
    auto ma = ann.match();
    EXPECT_TRUE(ma["gameOver"].GetBool());
    EXPECT_EQ(ma["winnerChip"].GetInt(), 1);
    auto pa = profileOf(server, ann);
    EXPECT_EQ(counter(pa, "wins"), 1);
    EXPECT_EQ(counter(pa, "coins"), 1050);
}

TEST_F(RealTimeMatch, QuittingHandsTheWinToTheOtherAndCountsOneLoss) {
    // Quitting takes two taps, the exit button and then the confirmation, with half a second of
    // frames between them for the question to appear.
    ASSERT_TRUE(bob.ok(R"({"cmd":"tap","picture":"UI/exit_btm.png"})"));
    bob.advance(0.5);
    ASSERT_TRUE(bob.ok(R"({"cmd":"tap","picture":"UI/yes.png"})"));
    ASSERT_TRUE(bob.sync());
    // No sleep is needed here, unlike after a departure: Bob's quit was sent by his sync, so there
    // is no absence to wait out.
    for (int i = 0; i < 20 && !over(ann); ++i) {
        ASSERT_TRUE(ann.sync());
        ann.advance(0.5);
    }
    EXPECT_TRUE(over(ann));
    EXPECT_EQ(ann.match()["winnerChip"].GetInt(), 1);
    ASSERT_TRUE(bob.sync());
    auto pb = profileOf(server, bob), pa = profileOf(server, ann);
    EXPECT_EQ(counter(pb, "losses"), 1) << "the quit is one loss, not two";
    EXPECT_EQ(counter(pa, "wins"), 1);
}

TEST_F(RealTimeMatch, TheEmptyDeckEndsTheMatchOnBothDevices) {
    // Two players who keep away from every chip rarely make a sequence: the deck runs out.
    playToTheEnd(Style::Quiet, Style::Quiet);
    auto ma = ann.match(), mb = bob.match();
    ASSERT_TRUE(ma["gameOver"].GetBool());
    ASSERT_TRUE(mb["gameOver"].GetBool());
    EXPECT_EQ(ma["deckSize"].GetInt(), 0);
    EXPECT_EQ(mb["deckSize"].GetInt(), 0);
    EXPECT_EQ(ma["winnerChip"].GetInt(), mb["winnerChip"].GetInt());
    // Both counts come from Ann's copy: `a` is the master's, `b` the other seat's.
    const int a = ma["sequenceCount"][0].GetInt(), b = ma["sequenceCount"][1].GetInt();
    // A third sequence would have ended the match before the deck ran out, so neither side may
    // have reached three.
    EXPECT_LT(std::max(a, b), 3);
    // With the deck empty the higher number of sequences wins, and equal numbers are a draw with
    // chip 0: 1 to 0 gives chip 1, 0 to 1 gives chip 2, 1 to 1 gives 0.
    EXPECT_EQ(ma["winnerChip"].GetInt(), a > b ? 1 : b > a ? 2 : 0) << a << " to " << b;
}

TEST_F(RealTimeMatch, ADroppedConnectionComesBackAndGetsWhatItMissedOnce) {
    int drops = 0;
    // When the turns alternate strictly, Ann plays the even ones, so drops come after turns 0, 6,
    // 12 and 18. That Ann may no longer move shows she has just acted and Bob has yet to hear of
    // it.
    playToTheEnd(Style::Builder, Style::Quiet, [&](int turn) {
        // Bob's connection drops just before Ann's moves reach it, every few turns.
        if (turn % 6 == 0 && ann.mayMove() == false && drops < 4) {
            ASSERT_TRUE(bob.ok(R"({"cmd":"net.drop"})"));
            ++drops;
        }
    });
    // Without a single drop the test would prove nothing about reconnecting, so it has to fail
    // then.
    EXPECT_GT(drops, 0);
    auto ma = ann.match(), mb = bob.match();
    EXPECT_TRUE(ma["gameOver"].GetBool());
    EXPECT_TRUE(mb["gameOver"].GetBool());
    EXPECT_EQ(boardText(ma), boardText(mb));
    EXPECT_EQ(ma["winnerChip"].GetInt(), mb["winnerChip"].GetInt());
    EXPECT_EQ(ma["deckSize"].GetInt(), mb["deckSize"].GetInt());
}

// The server's own clock: a turn nobody plays is passed by the server, and every device
// shows it, the silent one too; its move then is refused and its table put back in step.
TEST(OneClock, ATurnNobodyPlaysIsPassedByTheServerOnEveryDevice) {
    // The turn limit of 4 seconds is far below the 20 seconds after which a device counts as gone,
    // so a silent seat loses its turn and not the match.
    ServerProcess server{"clock", R"({"awaySeconds":20,"turnSeconds":4})"};
    ASSERT_NE(server.port(), 0);
    OnlineGame ann{server, "Ann"}, bob{server, "Bob"};
    ASSERT_TRUE(ann.playOnline());
    ASSERT_TRUE(bob.playOnline());
    settleBoth(ann, bob);
    ann.advance(2);
    bob.advance(2);
    ASSERT_TRUE(ann.mayMove());
    // Ann's device keeps its own clock still (no advance): only the server's time passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(4600));
    // The sync brings in the server's pass first, and the short advance then runs the frames that
    // show it. The advance is kept short because the notice has to be on the table when it is
    // searched for.
    ASSERT_TRUE(ann.sync());
    ann.advance(0.6);
    // The server passed Ann's silent turn (and perhaps Bob's after it on a slow machine):
    // Ann's table says so.
    auto notice =
        ann.send(R"({"cmd":"find","text":"You lost your turn because you took too long"})");
    EXPECT_TRUE(notice["ok"].GetBool()) << "the silent seat is told its turn passed";
    settleBoth(ann, bob);
    // Which seat has the turn depends on how many passes the server made before the devices
    // settled, so the rest of the test follows whoever may move instead of assuming it is Bob.
    const bool annMoves = ann.mayMove(), bobMoves = bob.mayMove();
    EXPECT_NE(annMoves, bobMoves) << "exactly one device may move";
    EXPECT_EQ(boardText(ann.match()), boardText(bob.match()));
    auto m = annMoves ? ann.match() : bob.match();
    EXPECT_EQ(m["deckSize"].GetInt(), 89) << "passes draw nothing";
    OnlineGame& mover = annMoves ? ann : bob;
    auto play = choosePlay(mover.match(), annMoves ? 1 : 2, Style::Quiet);
    ASSERT_TRUE(play.has_value());
    // A play that both boards show afterwards proves that the devices and the server agree again
    // on whose turn it is.
    ASSERT_TRUE(mover.play(*play));
    settleBoth(ann, bob);
    EXPECT_EQ(boardText(ann.match()), boardText(bob.match()));
    EXPECT_NE(ann.mayMove(), bob.mayMove());
}

TEST(Cluster, TwoServerProcessesBehindRedisServeOneMatch) {
    namespace ts = quintara::server::test_support;
    auto& pg = ts::PostgresCluster::shared();
    // A machine without PostgreSQL or Redis skips this test instead of failing it, as both are
    // outside programs.
    if (!pg.running()) GTEST_SKIP() << "PostgreSQL: " << pg.whyNot();
    if (std::system("command -v redis-server >/dev/null") != 0)
        GTEST_SKIP() << "redis-server is not installed (apt-get install redis-server)";
    // One fresh database is given to both server processes, so accounts and counters are common to
    // them while Redis links their matchmaking and relays.
    const std::string db = pg.freshDatabase();
    ASSERT_FALSE(db.empty());
    const std::string dir = freshDataDir("cluster-redis");
    const unsigned short redisPort = ts::freePort();
    ts::Child redis({"redis-server", "--port", std::to_string(redisPort), "--bind", "127.0.0.1",
                     "--save", "", "--appendonly", "no", "--dir", dir});
    const std::string redisUrl = "redis://127.0.0.1:" + std::to_string(redisPort);
    // Waits up to 5 seconds, 100 tries 50 ms apart, for Redis to accept connections before the
    // servers that need it are started. Each try uses a new socket, which closes at the end of the
    // round.
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ts::net::io_context ioc;
        ts::tcp::socket s(ioc);
        ts::beast::error_code ec;
        s.connect(ts::tcp::endpoint(ts::net::ip::make_address("127.0.0.1"), redisPort), ec);
        if (!ec) break;
    }
    ::ServerProcess one{"cluster-one", {}, db, {"--redis", redisUrl}};
    ::ServerProcess two{"cluster-two", {}, db, {"--redis", redisUrl}};
    ASSERT_NE(one.port(), 0);
    ASSERT_NE(two.port(), 0);
    // Each game talks to a different process, so the pairing and every move between Ann and Bob
    // must cross from one server to the other.
    OnlineGame ann{one, "Ann"}, bob{two, "Bob"};
    ASSERT_TRUE(ann.playOnline());
    ASSERT_TRUE(bob.playOnline());
    settleBoth(ann, bob);
    ann.advance(2);
    bob.advance(2);
    ASSERT_TRUE(ann.mayMove()) << "the first in the shared queue deals";
    // The empty function means no callback; playToTheEnd tests it before calling.
    playToTheEnd(ann, bob, Style::Builder, Style::Quiet, {});
    auto ma = ann.match(), mb = bob.match();
    EXPECT_TRUE(ma["gameOver"].GetBool());
    EXPECT_TRUE(mb["gameOver"].GetBool());
    EXPECT_EQ(boardText(ma), boardText(mb));
    EXPECT_EQ(ma["winnerChip"].GetInt(), 1);
    EXPECT_EQ(mb["winnerChip"].GetInt(), 1);
    std::filesystem::remove_all(dir);
}

TEST(EmbeddedServer, ASecondGameJoinsTheServerInsideTheFirst) {
    const std::string hostDir = freshDataDir("embedded-host"),
                      guestDir = freshDataDir("embedded-guest");
    // The player's own picture, and a stale one of an earlier opponent.
    namespace fs = std::filesystem;
    fs::path picture;
    for (const auto& entry : fs::recursive_directory_iterator(gameAssets()))
        if (entry.path().filename() == "sir.png") {
            picture = entry.path();
            break;
        }
    ASSERT_FALSE(picture.empty());
    fs::copy_file(picture, hostDir + "/player.png");
    // The picture left here under the opponent's name lets the end of the test tell a replaced
    // file from one that was never touched.
    fs::copy_file(picture, hostDir + "/p1.png");
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The chosen one
    // is read below from the "server-port" file.
    GameProcess host({"--services", "embedded", "--embedded-port", "0", "--data-dir", hostDir,
                      "--name", "Host", "--seed", "7"});
    // The sync has to come before the file is read, so that the embedded server has had time to
    // start and write its port.
    ASSERT_TRUE(host.send(R"({"cmd":"sync","timeout":10})")["ok"].GetBool());
    std::ifstream portFile(hostDir + "/server-port");
    int port = 0;
    portFile >> port;
    // `port` stays 0 when the file is missing or empty, so this catches a server that did not
    // start.
    ASSERT_GT(port, 0);
    EXPECT_TRUE(std::filesystem::exists(hostDir + "/server.db"));
    GameProcess guest({"--server", "http://127.0.0.1:" + std::to_string(port), "--data-dir",
                       guestDir, "--name", "Guest"});
    // The host comes first in the list and so joins the queue first, which makes it the one that
    // deals.
    for (GameProcess* g : {&host, &guest}) {
        ASSERT_TRUE(g->send(R"({"cmd":"sync","timeout":10})")["ok"].GetBool());
        g->send(R"({"cmd":"advance","seconds":3})");
        ASSERT_TRUE(g->send(R"({"cmd":"tap","picture":"UI/play-now.png"})")["ok"].GetBool());
        g->send(R"({"cmd":"advance","seconds":1})");
        ASSERT_TRUE(g->send(R"({"cmd":"tap","picture":"UI/play-online.png"})")["ok"].GetBool());
    }
    // The match opens on the host, which deals; the deal then opens it on the guest.
    auto onShow = [](GameProcess& g) { return g.send(R"({"cmd":"match"})")["ok"].GetBool(); };
    // Up to 10 rounds, each syncing both games before running half a second of frames. More than
    // one round can be needed because the guest's table waits for the host's deal.
    for (int i = 0; i < 10 && !(onShow(host) && onShow(guest)); ++i)
        for (GameProcess* g : {&host, &guest}) {
            ASSERT_TRUE(g->send(R"({"cmd":"sync","timeout":10})")["ok"].GetBool());
            g->send(R"({"cmd":"advance","seconds":0.5})");
        }
    auto mh = host.send(R"({"cmd":"match"})"), mg = guest.send(R"({"cmd":"match"})");
    ASSERT_TRUE(mh["ok"].GetBool());
    ASSERT_TRUE(mg["ok"].GetBool());
    EXPECT_EQ(mh["deckSize"].GetInt(), 89);
    EXPECT_STREQ(mh["nextCard"].GetString(), mg["nextCard"].GetString());
    // The seats' pictures are in place when the table opens.
    EXPECT_EQ(fs::file_size(hostDir + "/p0.png"), fs::file_size(picture)) << "the host's own";
    // Compares whole contents, since two different pictures could have the same size. Binary mode
    // keeps the bytes as they are.
    auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytesOf(hostDir + "/p1.png"), bytesOf(guestDir + "/player.png"))
        << "the guest's own picture";
    EXPECT_NE(bytesOf(hostDir + "/p1.png"), bytesOf(picture.string()))
        << "nothing left of an earlier opponent";
    // The identity stays in the data folder, readable by its owner only.
    for (const char* file : {"/device-id", "/session"}) {
        // The mask leaves just the permission bits, and the equality demands exactly 0600: a
        // missing owner right fails as well as an extra one for group or others.
        const auto perms = std::filesystem::status(hostDir + file).permissions();
        EXPECT_EQ(perms & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << file;
    }
    // The guest leaves first because the server it is connected to lives inside the host's
    // process.
    EXPECT_EQ(guest.finish(), 0);
    EXPECT_EQ(host.finish(), 0);
    std::filesystem::remove_all(hostDir);
    std::filesystem::remove_all(guestDir);
}

TEST(PlatformServices, TheVideoIsASponsorCardAndClosingItEarnsTheReward) {
    ServerProcess server{"video"};
    ASSERT_NE(server.port(), 0);
    OnlineGame ann{server, "Ann"};
    ASSERT_TRUE(ann.sync());
    ann.advance(3);
    ASSERT_TRUE(ann.ok(R"({"cmd":"debug.open","screen":"store"})"));
    ann.advance(1);
    ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/vedio_btm.png"})"));
    EXPECT_EQ(ann.send(R"({"cmd":"find","name":"SponsorCard"})")["nodes"].Size(), 1u);
    ASSERT_TRUE(ann.sync());
    // The sync before this gives an early reward the chance to reach the server, so 1000 really
    // means that opening the card earned nothing.
    EXPECT_EQ(counter(profileOf(server, ann), "coins"), 1000) << "nothing before it is closed";
    ASSERT_TRUE(ann.ok(R"({"cmd":"tap","name":"SponsorCardClose"})"));
    ann.advance(0.1);
    EXPECT_EQ(ann.send(R"({"cmd":"find","name":"SponsorCard"})")["nodes"].Size(), 0u);
    ASSERT_TRUE(ann.sync());
    // Closing the card adds 100 to the starting 1000. The server and the game's own copy are both
    // checked, since the reward must reach the two of them.
    EXPECT_EQ(counter(profileOf(server, ann), "coins"), 1100);
    EXPECT_EQ(ann.kvInt("coins"), 1100);
}

TEST(VoiceMessages, ASentClipPlaysOnTheOtherDeviceAndTheSendIsPaidOnce) {
    ServerProcess server{"voice"};
    ASSERT_NE(server.port(), 0);
    OnlineGame ann{server, "Ann"}, bob{server, "Bob"};
    ASSERT_TRUE(ann.sync());
    // The clip is bought straight from the server, not through the shop, to give Ann something to
    // send. Her sync above must come first, because the request needs the token of a signed-in
    // game.
    auto [status, body] = server.request("POST", "/v1/voice-messages", ann.token(),
                                         R"({"item":"ENGLISH/AMERICAN/3"})");
    ASSERT_EQ(status, 200) << body;
    ASSERT_TRUE(ann.playOnline());
    ASSERT_TRUE(bob.playOnline());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ann.sync());
        ASSERT_TRUE(bob.sync());
    }
    ann.advance(1);
    bob.advance(1);
    ASSERT_TRUE(ann.match()["ok"].GetBool());
    ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/voice_btm.png"})"));
    ann.advance(0.5);
    bob.send(R"({"cmd":"sounds"})");
    ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/send_btm.png"})"));
    // Ann syncs first so that her message is on the server before Bob fetches what is waiting for
    // him.
    ASSERT_TRUE(ann.sync());
    ASSERT_TRUE(bob.sync());
    auto played = bob.send(R"({"cmd":"sounds"})");
    bool clip = false;
    for (const auto& p : played["played"].GetArray()) {
        const std::string file = p["file"].GetString();
        // rfind with position 0 tests for a prefix only. The end is tested separately, so the part
        // of the file name between them is left open.
        clip = clip || (file.rfind("sounds/american/hurryup", 0) == 0 && file.ends_with(".mp3"));
    }
    EXPECT_TRUE(clip) << "the receiving device plays the clip";
    EXPECT_EQ(counter(profileOf(server, ann), "coins"), 900) << "bought for 50, sent for 50";
}

// The prices of the server's settings reach the game at sign-in, and the game shows and checks
// them; a voice message bought and then sent in a real-time match is charged once each, at
// those prices (the purchase is not taken for a send).
TEST(Prices, TheSettingsPricesReachTheGameAndAVoiceMessageIsChargedOnceForEachStep) {
    ServerProcess server{"prices",
                         R"({"voiceMessagePrice":30,"voiceSendPrice":70,"hintPrice":950})"};
    ASSERT_NE(server.port(), 0);
    OnlineGame ann{server, "Ann"}, bob{server, "Bob"};
    ASSERT_TRUE(ann.sync());
    const auto shared = ann.shared();
    ASSERT_TRUE(shared.HasMember("prices"));
    // A reference into `shared`, which therefore has to outlive it.
    const auto& prices = shared["prices"];
    EXPECT_EQ(prices["voiceMessagePrice"].GetInt(), 30);
    EXPECT_EQ(prices["voiceSendPrice"].GetInt(), 70);
    EXPECT_EQ(prices["hintPrice"].GetInt(), 950);
    EXPECT_EQ(prices["powerUpPrice"].GetInt(), 500) << "the server's default";
    ASSERT_TRUE(ann.playOnline());
    ASSERT_TRUE(bob.playOnline());
    settleBoth(ann, bob);
    ann.advance(1);
    ASSERT_TRUE(ann.match()["ok"].GetBool());
    ASSERT_TRUE(ann.mayMove());

    // Bought in the match's own shop: the purchase only.
    ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/voice_btm.png"})"));
    ann.advance(0.5);
    // Walks down two levels of the shop by tapping the row texts. The pieces join into a command
    // such as {"cmd":"tap","text":"ENGLISH"}, and each level gets half a second of frames before
    // the next tap.
    for (const char* row : {"ENGLISH", "AMERICAN"}) {
        ASSERT_TRUE(ann.ok(std::string(R"({"cmd":"tap","text":")") + row + R"("})")) << row;
        ann.advance(0.5);
    }
    ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/buy.png","tag":0})"));
    ASSERT_TRUE(ann.sync());
    // 1000 less the purchase price of 30. Had the purchase been taken for a send as well, another
    // 70 would be missing.
    EXPECT_EQ(counter(profileOf(server, ann), "coins"), 970);
    EXPECT_EQ(ann.kvInt("coins"), 970);
    // Three steps back undo the three steps in: the voice button and the two rows.
    for (int level = 0; level < 3; ++level) {
        ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/back.png"})"));
        ann.advance(0.5);
    }
    // Sent: the relay, which the server charges before the other device hears it.
    ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/voice_btm.png"})"));
    ann.advance(0.5);
    bob.send(R"({"cmd":"sounds"})");
    ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/send_btm.png"})"));
    ASSERT_TRUE(ann.sync());
    ASSERT_TRUE(bob.sync());
    bool heard = false;
    const auto played = bob.send(R"({"cmd":"sounds"})");
    for (const auto& p : played["played"].GetArray())
        heard = heard || std::string(p["file"].GetString()).rfind("sounds/american/hello", 0) == 0;
    EXPECT_TRUE(heard) << "the other device plays the clip";
    // 970 less the send price of 70.
    EXPECT_EQ(counter(profileOf(server, ann), "coins"), 900);
    EXPECT_EQ(ann.kvInt("coins"), 900);
    const std::string log = server.log();
    auto count = [&](const std::string& line) {
        size_t n = 0;
        // Counts the places where the text occurs, moving on by one character after each hit until
        // find reports no more.
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("POST /v1/voice-messages 200"), 1u);
    EXPECT_EQ(count("POST /v1/coins/spend"), 0u) << "the relay is the charge";

    // The hint's price is the server's: short of it, the game says so and asks nothing.
    ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/back.png"})"));
    ann.advance(0.5);
    ann.send(R"({"cmd":"messageboxes"})");
    // Ann has 900 coins and the hint costs 950, so the tap must end in a message naming the price
    // and not in a charge.
    ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/nextmove_btm.png"})"));
    ASSERT_TRUE(ann.sync());
    auto boxes = ann.send(R"({"cmd":"messageboxes"})");
    ASSERT_EQ(boxes["shown"].Size(), 1u);
    const std::string said = boxes["shown"][0]["text"].GetString();
    EXPECT_NE(said.find("950"), std::string::npos) << said;
    EXPECT_EQ(count("POST /v1/coins/spend"), 0u);
    EXPECT_EQ(counter(profileOf(server, ann), "coins"), 900);
}

TEST(AutoPilot, NobodyComingOffersTheAutoPilotMatch) {
    ServerProcess server{"autopilot", R"({"matchmakingTimeoutSeconds":1})"};
    ASSERT_NE(server.port(), 0);
    OnlineGame ann{server, "Ann"};
    ASSERT_TRUE(ann.playOnline());
    bool offered = false;
    // The server gives up on matchmaking after 1 second of real time, so up to 40 sleeps of 100 ms
    // leave it about 4 seconds. The loop ends as soon as the device reports the auto-pilot.
    for (int i = 0; i < 40 && !offered; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(ann.sync());
        ann.advance(0.1);
        auto s = ann.shared();
        offered = s["isAutoPilot"].GetBool();
    }
    EXPECT_TRUE(offered);
    ann.advance(1);
    auto s = ann.shared();
    EXPECT_STREQ(s["gameMode"].GetString(), "offline");
    EXPECT_TRUE(ann.match()["ok"].GetBool()) << "an offline match against a dummy player";
}

// Nobody hears the auto-pilot's voice message, and it is paid like any other.
TEST(AutoPilot, TheAutoPilotMatchsVoiceMessageIsPaidLikeAnyOther) {
    ServerProcess server{
        "autopilot-voice",
        R"({"matchmakingTimeoutSeconds":1,"voiceMessagePrice":30,"voiceSendPrice":70})"};
    ASSERT_NE(server.port(), 0);
    OnlineGame ann{server, "Ann"};
    ASSERT_TRUE(ann.sync());
    auto [status, body] = server.request("POST", "/v1/voice-messages", ann.token(),
                                         R"({"item":"ENGLISH/AMERICAN/3"})");
    ASSERT_EQ(status, 200) << body;
    ASSERT_TRUE(ann.playOnline());
    for (int i = 0; i < 40 && !ann.shared()["isAutoPilot"].GetBool(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(ann.sync());
        ann.advance(0.1);
    }
    // The loop also ends when its 40 rounds run out, so the state has to be checked again here.
    ASSERT_TRUE(ann.shared()["isAutoPilot"].GetBool());
    ann.advance(1);
    ASSERT_TRUE(ann.match()["ok"].GetBool());
    // Taken before the send, to separate the two charges: 1000 less 30 for the purchase is 970,
    // and the 70 for sending brings it to 900 below.
    EXPECT_EQ(counter(profileOf(server, ann), "coins"), 970);
    ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/voice_btm.png"})"));
    ann.advance(0.5);
    ASSERT_TRUE(ann.ok(R"({"cmd":"tap","picture":"UI/send_btm.png"})"));
    ASSERT_TRUE(ann.sync());
    EXPECT_EQ(counter(profileOf(server, ann), "coins"), 900);
    EXPECT_EQ(ann.kvInt("coins"), 900);
}

TEST(ServerJava, AnUnreachableServerIsToldInAMessageBoxWithinTheBound) {
    // Port 1 on loopback: nothing listens there.
    const std::string dir = freshDataDir("unreachable");
    GameProcess game({"--services", "server", "--server", "http://127.0.0.1:1", "--data-dir", dir,
                      "--request-timeout", "500"});
    const auto start = std::chrono::steady_clock::now();
    // The reply just has to be an object: its "ok" is not tested, because with no server the sync
    // need not succeed. What counts is that the game answers in time.
    auto r = game.send(R"({"cmd":"sync","timeout":5})");
    ASSERT_TRUE(r.IsObject());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    auto boxes = game.send(R"({"cmd":"messageboxes"})");
    ASSERT_TRUE(boxes.IsObject() && boxes["shown"].IsArray());
    ASSERT_EQ(boxes["shown"].Size(), 1u) << "one box, however many requests failed";
    EXPECT_NE(std::string(boxes["shown"][0]["text"].GetString()).find("cannot be reached"),
              std::string::npos);
    // The failed requests must not keep the game from closing down normally.
    EXPECT_EQ(game.finish(), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
