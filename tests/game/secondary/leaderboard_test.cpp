// The leaderboard against a local HTTP server for the photos: the first page, the next page
// asked for once at the last row, the limit of a hundred rows, the cache, a second visit, and
// photos that answer after the screen was closed.
#include "game/progress/Leaderboard.h"

#include <chrono>
#include <thread>

#include "PhotoServer.h"
#include "SecondaryFixture.h"
#include "engine/net/HttpClient.h"
#include "engine/widgets/ClippingNode.h"

using namespace secondary_testing;

namespace {

class LeaderboardTest : public SecondaryTest {
  protected:
    void SetUp() override {
        SecondaryTest::SetUp();
        clearHeld();
        ASSERT_TRUE(server.hasPicture());
    }
    void TearDown() override {
        freshMenu();
        clearHeld();
    }
    static void clearHeld() {
        ParseBridge::getSharedInstance()->leaderboardPlayersData.clear();
        for (qe::Sprite*& s : shared()->leaderboardPhotos)
            if (s) s->release();
        shared()->leaderboardPhotos.clear();
        for (auto& [key, texture] : shared()->imageCache)
            if (texture) texture->release();
        shared()->imageCache.clear();
    }
    // Rows `from` to `to - 1` of the backend's list: "name|xp|key|address".
    std::vector<std::string> rowsUpTo(int to, const std::string& folder = "/photo/") const {
        std::vector<std::string> rows;
        for (int i = 0; i < to; ++i)
            rows.push_back("Player " + std::to_string(i) + "|" + std::to_string(1000 - i) + "|key" +
                           std::to_string(i) + "|" +
                           server.url(folder + std::to_string(i) + ".png"));
        return rows;
    }
    static void deliver(const std::vector<std::string>& rows) {
        rapidjson::Document args(rapidjson::kArrayType);
        rapidjson::Value list(rapidjson::kArrayType);
        for (const auto& r : rows)
            list.PushBack(rapidjson::Value(r.c_str(), args.GetAllocator()), args.GetAllocator());
        args.PushBack(list, args.GetAllocator());
        rapidjson::StringBuffer buf;
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        args.Accept(w);
        ASSERT_TRUE(
            command(
                std::string(
                    R"({"cmd":"java.callback","name":"Java_com_vessik_ParseX_setLeaderboardPlayersData","args":)") +
                buf.GetString() + "}")["ok"]
                .GetBool());
        ASSERT_TRUE(
            command(
                R"({"cmd":"java.callback","name":"Java_com_vessik_ParseX_notifLeaderBoardData","args":[]})")
                ["ok"]
                    .GetBool());
    }
    // Runs frames (and lets real time pass for the downloads) until `done` or ten seconds.
    template <class F>
    static bool waitFor(F done) {
        for (int i = 0; i < 1000; ++i) {
            if (done()) return true;
            advance(0.05);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    static bool loading(const LeaderboardSection* l) {
        return l->getChildByTag(LeaderboardSection::kLoadingTag) != nullptr;
    }
    static int pageRequests(const std::vector<services::RecordedCall>& calls) {
        return static_cast<int>(argsOf(calls, "getLeaderboardData").size());
    }
    LeaderboardSection* openBoard() {
        auto* l = open<LeaderboardSection>("leaderboard");
        EXPECT_NE(l, nullptr);
        EXPECT_EQ(LeaderboardSection::getInstance(), l);
        return l;
    }
    static void toTheEnd(LeaderboardSection* l) {
        l->tableView->setContentOffset(l->tableView->maxContainerOffset());
        advance(1.0 / 60);
    }
    static void toTheStart(LeaderboardSection* l) {
        l->tableView->setContentOffset(l->tableView->minContainerOffset());
        advance(1.0 / 60);
    }
    static qe::Sprite* photoOf(qe::TableViewCell* cell) {
        qe::Node* frame = cell ? cell->getChildByTag(LeaderboardSection::kFrameTag) : nullptr;
        qe::Node* clip = frame ? frame->getChildByTag(LeaderboardSection::kClipTag) : nullptr;
        return clip ? dynamic_cast<qe::Sprite*>(clip->getChildByTag(LeaderboardSection::kPhotoTag))
                    : nullptr;
    }
    // The first page loaded, photos and all.
    LeaderboardSection* firstPage(int rows = 10) {
        LeaderboardSection* l = openBoard();
        EXPECT_EQ(argsOf(javaCalls(), "getLeaderboardData"), std::vector<std::string>{"[10]"});
        EXPECT_TRUE(loading(l));
        deliver(rowsUpTo(rows));
        EXPECT_TRUE(waitFor([&] { return !loading(l); })) << "the first page never finished";
        return l;
    }
    PhotoServer server{std::string(QUINTARA_ASSETS) + "/i77/sir.png"};
};

TEST_F(LeaderboardTest, TheFirstPageShowsItsRowsWithTheirPhotos) {
    LeaderboardSection* l = openBoard();
    EXPECT_EQ(argsOf(javaCalls(), "getLeaderboardData"), std::vector<std::string>{"[10]"});
    ASSERT_TRUE(loading(l));
    std::vector<std::string> rows = rowsUpTo(10);
    rows[1] = "Player 1|999|key1|" + server.url("/missing.png");  // fails: keeps "sir.png"
    deliver(rows);
    ASSERT_TRUE(waitFor([&] { return !loading(l); }));
    EXPECT_EQ(l->rows, rows);
    EXPECT_EQ(l->photosDone, 10);
    EXPECT_EQ(server.total(), 10);
    EXPECT_EQ(shared()->imageCache.size(), 9u);
    qe::TableViewCell* top = l->tableView->cellAtIndex(0);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(photoOf(top), nullptr);
    EXPECT_EQ(photoOf(top)->getTexture(), shared()->imageCache.at("key0"));
    EXPECT_EQ(photoOf(l->tableView->cellAtIndex(1))->getPictureName(), "sir.png");
    auto label = [&](qe::Node* n, int tag) { return n->getChildByTag(tag)->getDisplayText(); };
    EXPECT_EQ(label(top, LeaderboardSection::kRankTag), "1");
    EXPECT_EQ(label(top, LeaderboardSection::kNameTag), "Player 0");
    EXPECT_EQ(label(top->getChildByTag(LeaderboardSection::kStarTag), LeaderboardSection::kXpTag),
              "1000");
    EXPECT_EQ(pageRequests(javaCalls()), 0);  // the last row is not in view yet
}

TEST_F(LeaderboardTest, TheLastRowAsksForOneMorePageAndTheViewStaysPut) {
    LeaderboardSection* l = firstPage();
    javaCalls();
    toTheEnd(l);
    EXPECT_EQ(argsOf(javaCalls(), "getLeaderboardData"), std::vector<std::string>{"[10]"});
    EXPECT_EQ(command(R"({"cmd":"shared"})")["leaderboardSkip"].GetInt(), 10);
    EXPECT_TRUE(loading(l));
    // Up and down again before the page arrives: nothing more is asked for.
    toTheStart(l);
    toTheEnd(l);
    EXPECT_EQ(pageRequests(javaCalls()), 0);

    deliver(rowsUpTo(20));
    ASSERT_TRUE(waitFor([&] { return !loading(l); }));
    EXPECT_EQ(l->rows.size(), 20u);
    EXPECT_FALSE(l->pageRequested);
    // Only the ten new photos were fetched.
    const auto requests = server.requests();
    EXPECT_EQ(server.total(), 20);
    for (const auto& [path, count] : requests) EXPECT_EQ(count, 1) << path;
    // The ten new rows lie below the view: the rows the player was looking at stay in it.
    const float rowHeight = l->cellSizeForTable(l->tableView).height;
    EXPECT_NEAR(l->tableView->getContentOffset().y, -10 * rowHeight, 0.5);
    qe::TableViewCell* lastSeen = l->tableView->cellAtIndex(9);
    ASSERT_NE(lastSeen, nullptr);
    EXPECT_NEAR(worldBox(lastSeen).getMinY(), l->tableView->viewRectInWorld().getMinY(), 0.5);
    EXPECT_EQ(l->tableView->cellAtIndex(11), nullptr);
}

TEST_F(LeaderboardTest, NoPageIsAskedForPastAHundredRows) {
    struct Case {
        int held;
        bool asks;
    };
    qe::Texture2D* picture = qe::Sprite::create("sir.png")->getTexture();
    for (const Case c : {Case{90, true}, Case{91, false}, Case{100, false}}) {
        clearHeld();
        freshMenu();
        // Every photo is in the cache already: nothing to download.
        for (int i = 0; i < c.held; ++i) {
            picture->retain();
            shared()->imageCache["key" + std::to_string(i)] = picture;
        }
        ParseBridge::getSharedInstance()->leaderboardPlayersData = rowsUpTo(c.held);
        LeaderboardSection* l = openBoard();
        advance(0.5);
        EXPECT_EQ(static_cast<int>(l->rows.size()), c.held);
        EXPECT_EQ(pageRequests(javaCalls()), 0)
            << c.held;  // rows held from before: no first request
        qe::drainLogLines();
        toTheEnd(l);
        EXPECT_TRUE(logged(qe::drainLogLines(), "MAX LIMIT")) << c.held;
        EXPECT_EQ(pageRequests(javaCalls()), c.asks ? 1 : 0) << c.held;
        EXPECT_TRUE(l->pageRequested);
        toTheStart(l);
        toTheEnd(l);
        EXPECT_EQ(pageRequests(javaCalls()), 0) << c.held;
    }
    EXPECT_EQ(server.total(), 0);
}

TEST_F(LeaderboardTest, ASecondVisitShowsTheHeldRowsAtOnceWithoutARequest) {
    firstPage();
    ASSERT_TRUE(tapPicture("UI/back.png"));
    advance(0.1);
    EXPECT_EQ(LeaderboardSection::getInstance(), nullptr);
    javaCalls();
    const int fetched = server.total();
    LeaderboardSection* again = openBoard();
    EXPECT_EQ(pageRequests(javaCalls()), 0);
    advance(0.3);
    EXPECT_FALSE(loading(again));
    EXPECT_EQ(again->rows.size(), 10u);
    EXPECT_EQ(server.total(), fetched);  // the photos came from the cache
    EXPECT_EQ(photoOf(again->tableView->cellAtIndex(0))->getTexture(),
              shared()->imageCache.at("key0"));
}

TEST_F(LeaderboardTest, PhotosThatAnswerAfterClosingAreIgnored) {
    LeaderboardSection* l = openBoard();
    deliver(rowsUpTo(3, "/hold/"));
    // Downloads are under way (the server holds them) when the list is closed.
    ASSERT_TRUE(waitFor([&] { return server.total() >= 1; }));
    // One back button is on show while the list loads, and it closes the list.
    EXPECT_TRUE(loading(l));
    auto backs = command(R"({"cmd":"find","picture":"UI/back.png"})");
    ASSERT_TRUE(backs["ok"].GetBool());
    int buttons = 0;
    for (const auto& n : backs["nodes"].GetArray())
        buttons += std::string(n["type"].GetString()).find("MenuItem") == 0;
    EXPECT_EQ(buttons, 1);
    ASSERT_TRUE(tapPicture("UI/back.png"));
    advance(0.1);
    EXPECT_EQ(LeaderboardSection::getInstance(), nullptr);
    server.release();
    ASSERT_TRUE(waitFor([] { return qe::HttpClient::getInstance()->pendingCount() == 0; }));
    advance(0.5);
    EXPECT_TRUE(shared()->imageCache.empty());
    EXPECT_TRUE(pictureOnShow("UI/play-now.png"));
}

// The data notice and hideLoading both post "LEADER_BOARD_DATA"; when they come more than the
// 0.2 s load delay apart, each page still ends once and the next page still finishes.
TEST_F(LeaderboardTest, EachPageEndsOnceWhicheverRepliesCome) {
    auto hideLoading = [] {
        ASSERT_TRUE(
            command(
                R"({"cmd":"java.callback","name":"Java_com_vessik_ParseX_hideLoading","args":[]})")
                ["ok"]
                    .GetBool());
    };
    LeaderboardSection* l = firstPage();
    advance(0.5);
    hideLoading();
    advance(0.5);
    EXPECT_EQ(l->photosDone, 10);
    EXPECT_EQ(server.total(), 10);
    javaCalls();
    toTheEnd(l);
    EXPECT_EQ(pageRequests(javaCalls()), 1);
    deliver(rowsUpTo(20));
    ASSERT_TRUE(waitFor([&] { return !loading(l); })) << "the second page never finished";
    advance(0.5);
    hideLoading();
    advance(0.5);
    EXPECT_FALSE(l->pageRequested);
    EXPECT_EQ(l->photosDone, 20);
    EXPECT_EQ(server.total(), 20);
    // And the third page is asked for and finishes too.
    toTheEnd(l);
    EXPECT_EQ(pageRequests(javaCalls()), 1);
    deliver(rowsUpTo(30));
    ASSERT_TRUE(waitFor([&] { return !loading(l); })) << "the third page never finished";
    EXPECT_EQ(l->photosDone, 30);
}

}  // namespace
