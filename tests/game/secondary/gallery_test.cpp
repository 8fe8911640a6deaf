// Every secondary screen drawn in both languages at one screen size (given as --screen WxH),
// with a screenshot of each written to --out DIR. Each screen must keep its texts and buttons
// inside the visible area and inside the panel they are drawn on, and none of them over another.
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "PhotoServer.h"
#include "ReplaySample.h"
#include "SecondaryFixture.h"
#include "TidyChecks.h"
#include "engine/scene/Menu.h"
#include "engine/widgets/ControlSwitch.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/TableView.h"
#include "game/core/KXGameplay.h"
#include "game/progress/PlayerProfile.h"
#include "game/progress/SoundShop.h"
#include "game/rooms/MatchReplay.h"
#include "game/screens/CustomPopUP.h"
#include "game/screens/HelpLayer.h"
#include "game/screens/LoadingScene.h"

using namespace secondary_testing;
using namespace tidy_checks;

namespace {

class GalleryTest : public SecondaryTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        reset(GetParam());
        // What the lists show: counters, owned messages, leaderboard rows.
        store().setIntegerForKey("xp", 7);
        store().setIntegerForKey("TEN_SEQ_MATCH_VS_COMP", 37);
        store().setIntegerForKey("TWENTY_OFFLINE_MATCHES", 12);
        store().setIntegerForKey("coins", 120);
        shared()->purchasedVoiceMessages = {"ENGLISH/AMERICAN/0", "ARABIC/LEVANTINE/15",
                                            "ARABIC/GULF/3"};
        auto& rows = ParseBridge::getSharedInstance()->leaderboardPlayersData;
        rows.clear();
        const char* names[] = {"Layla", "Omar Abdulrahman Al-Haddad of Alexandria",
                               "Sam",   "Noor",
                               "Yusuf", "Maya",
                               "Karim", "Zaid"};
        for (int i = 0; i < 8; ++i)
            rows.push_back(std::string(names[i]) + "|" + std::to_string(900 - 70 * i) + "|key" +
                           std::to_string(i) + "|" +
                           photos.url("/photo/" + std::to_string(i) + ".png"));
        for (auto& [key, texture] : shared()->imageCache)
            if (texture) texture->release();
        shared()->imageCache.clear();
    }
    // The leaderboard's photos, served on this machine.
    PhotoServer photos{std::string(QUINTARA_ASSETS) + "/i77/playEnviornment/computerDummy.png"};
    std::string shot(const std::string& screen) const { return shotName(GetParam(), screen); }
    void capture(qe::Node* screen, const std::string& name) {
        tidy_checks::capture(screen, shot(name), 1.5);
    }
};

TEST_P(GalleryTest, Screens) {
    freshMenu();
    screenshot(shot("menu"));
    for (const std::string& name : secondaryScreenNames()) {
        if (name == "help") continue;
        freshMenu();
        qe::Node* screen = openSecondaryScreen(name);
        if (name == "leaderboard") {
            // The photos download in real time; then the overlay goes.
            for (int i = 0; i < 400 && screen && screen->getChildByTag(89); ++i) {
                advance(0.05);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_EQ(screen->getChildByTag(89), nullptr) << "the leaderboard is still loading";
        }
        capture(screen, name);
    }
}

TEST_P(GalleryTest, VoiceShopLevels) {
    freshMenu();
    auto* shop = open<SoundShop>("soundshop");
    ASSERT_NE(shop, nullptr);
    ASSERT_NE(shop->tableView, nullptr);
    // The accents of the language in the first row, then the messages of the first accent.
    qe::TableViewCell* language = shop->tableView->cellAtIndex(0);
    ASSERT_TRUE(tapNode(language));
    capture(shop, "soundshop-accents");
    ASSERT_TRUE(tapNode(shop->tableView->cellAtIndex(0)));
    capture(SoundShopBuy::getInstance(), "soundshop-messages");
}

TEST_P(GalleryTest, HelpOverAMatch) {
    auto reply = command(R"({"cmd":"debug.startOfflineMatch","seed":3})");
    ASSERT_TRUE(reply["ok"].GetBool());
    advance(2.5);
    screenshot(shot("match"));
    // A hand card chosen: the cells it can go to are marked.
    KXGameplay* game = KXGameplay::getInstance();
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->playerHand.empty());
    ASSERT_TRUE(tapNode(game->playerHand.front()));
    advance(0.6);
    screenshot(shot("match-chosen"));
    // Two sequences of the player's (the chips of a sequence over the cards' backs, the tally
    // beside the seat) and a row of four of the computer's chips.
    for (int y : {0, 9}) {
        for (int x = 1; x <= 4; ++x) game->putChip(x, y, y == 0 ? 1 : 2);
        game->checkSeq(4, y);
    }
    for (int x = 1; x <= 5; ++x) game->putChip(x, 4, 1);
    game->checkSeq(5, 4);
    advance(1);
    screenshot(shot("match-sequences"));
    capture(openSecondaryScreen("help"), "help");
    HelpLayer* help = HelpLayer::getInstance();
    ASSERT_NE(help, nullptr);
    help->settingBtnInfo(nullptr);
    capture(help, "help-settings-tip");
    help->statusbarCoinClicked(nullptr);
    capture(help, "help-coins-tip");
    help->sendMsgBtnInfo(nullptr);
    capture(help, "help-cheat-tip");
}

TEST_P(GalleryTest, MenuLayersAndPopUps) {
    KXMainMenu* menu = freshMenu();
    ASSERT_NE(menu, nullptr);
    menu->popUpForPlay();
    capture(menu->popUpPanel, "play-popup");

    menu = freshMenu();
    menu->popUpForClick(text("coming soon"));
    capture(menu->popUpPanel, "message-popup");

    menu = freshMenu();
    menu->modeBtnClicked(nullptr);
    capture(menu->modeLayer.get(), "selectmode");

    menu = freshMenu();
    CustomPopUP* confirm =
        CustomPopUP::create(text("Are you sure you want \n to delete room ?"), "room");
    ASSERT_NE(confirm, nullptr);
    menu->addChild(confirm, 200);
    capture(confirm, "confirm-popup");

    freshMenu();
    ASSERT_TRUE(tapPicture("UI/profile_btm.png"));
    capture(PlayerProfile::getInstance(), "profile");

    menu = freshMenu();
    LoadingScene* loading = LoadingScene::create(1);
    ASSERT_NE(loading, nullptr);
    menu->addChild(loading, 1000, 100);
    capture(loading, "loading");
}

// The three ends of an offline match, each with its pop-up once the animation is over.
TEST_P(GalleryTest, EndOfMatch) {
    struct End {
        const char* name;
        int local, computer;
    };
    for (const End& end : {End{"win", 2, 1}, End{"loss", 0, 1}, End{"draw", 1, 1}}) {
        auto reply = command(R"({"cmd":"debug.startOfflineMatch","seed":3})");
        ASSERT_TRUE(reply["ok"].GetBool());
        advance(2.5);
        KXGameplay* game = KXGameplay::getInstance();
        ASSERT_NE(game, nullptr);
        game->sequenceCount.byChip[1] = end.local;
        game->sequenceCount.byChip[2] = end.computer;
        while (!game->fullCardDeck.empty()) game->fullCardDeck.takeAt(0);
        advance(2.5);
        capture(game->getChildByName("endOfMatchPanel"), std::string("end-") + end.name);
    }
}

// The replay viewer of a room's finished matches: a move with its card, a pass, the end with
// its sequence.
TEST_P(GalleryTest, MatchReplay) {
    KXMainMenu* menu = freshMenu();
    ASSERT_NE(menu, nullptr);
    auto* replay = MatchReplay::create("room9");
    ASSERT_NE(replay, nullptr);
    menu->addChild(replay, 100);
    auto deliver = [](const char* name, const std::vector<std::string>& list) {
        rapidjson::StringBuffer buf;
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        w.StartArray();
        w.StartArray();
        for (const auto& t : list) w.String(t.c_str());
        w.EndArray();
        w.EndArray();
        auto r = command(std::string(R"({"cmd":"java.callback","name":"Java_com_vessik_ParseX_)") +
                         name + R"(","args":)" + buf.GetString() + "}");
        ASSERT_TRUE(r["ok"].GetBool()) << name;
    };
    deliver("setFinishedMatches", replay_sample::summaries());
    deliver("setFinishedMatch", replay_sample::finishedMatch());
    for (int move : {5, 7, 13}) {
        replay->showMove(move);
        capture(replay, "replay-" + std::to_string(move));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, GalleryTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return languageName(p.param);
                         });

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screen") == 0 &&
            !host::parseScreen(argv[i + 1], gWidth, gHeight)) {
            std::fprintf(stderr, "bad --screen %s\n", argv[i + 1]);
            return 2;
        }
        if (std::strcmp(argv[i], "--out") == 0) gOut = argv[i + 1];
    }
    ::testing::AddGlobalTestEnvironment(new GameEnvironment(gWidth, gHeight, "offscreen"));
    return RUN_ALL_TESTS();
}
