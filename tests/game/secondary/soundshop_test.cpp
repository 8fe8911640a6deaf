// Voice messages: the picker's levels, buying at exactly the price, listening to a variant,
// and sending an owned message through the bridge the match calls for.
#include "game/progress/SoundShop.h"

#include <regex>
#include <set>

#include "SecondaryFixture.h"
#include "game/core/KXGameplay.h"
#include "game/screens/ScreenKit.h"

using namespace secondary_testing;

namespace {

// Takes the voice messages from the picker through buying and listening to sending, and checks the
// shared state, the stored coins, the Java calls and the sounds at each stage. The picker walks
// from languages to accents and then opens SoundShopBuy; a message bought there is kept as a key
// such as "ENGLISH/AMERICAN/3", which PurchasedSounds lists and sends. The shared state outlives a
// test, so what one changes has to be put back. A test without the fixture checks the catalogue
// itself, first as shipped and then damaged in one place at a time.
class SoundShopTest : public SecondaryTest {
  protected:
    // The base set-up comes first. Owned messages, voice language and room players are then reset
    // here, because an earlier test may have left other values in the shared state.
    void SetUp() override {
        SecondaryTest::SetUp();
        shared()->purchasedVoiceMessages.clear();
        shared()->voiceLanguage = "ENGLISH";
        shared()->roomPlayerIds.clear();
    }
    // Owned messages change which buttons and screens appear, so they are cleared for whatever
    // test runs next.
    void TearDown() override { shared()->purchasedVoiceMessages.clear(); }
    SoundShop* openPicker() {
        auto* s = open<SoundShop>("soundshop");
        EXPECT_NE(s, nullptr);
        return s;
    }
    // Taps row `i` of a table, scrolling it into view first.
    static void tapRow(qe::TableView* table, ssize_t i) {
        table->setContentOffset(rowInView(table, i));
        // Gives the table one frame at the new offset before the row's cell is asked for.
        advance(1.0 / 60);
        ASSERT_TRUE(tapNode(table->cellAtIndex(i))) << i;
    }
    static qe::Vec2 rowInView(qe::TableView* table, ssize_t i) {
        // Top-down rows: row i's bottom edge at the view's bottom.
        const qe::Vec2 rowAt = table->offsetFromIndex(i);
        // Moving the container down by the row's own height in the content brings that row to the
        // view's bottom edge. With limits of -1300 and 0, a row at y 500 gives -500, while one at
        // 1500 gives -1500 and is held at -1300.
        const qe::Vec2 o{0, -rowAt.y};
        const qe::Vec2 lo = table->minContainerOffset(), hi = table->maxContainerOffset();
        return {0, std::clamp(o.y, lo.y, hi.y)};
    }
    // Searches all nodes below the row's cell, since the button may lie inside a menu. A buy or
    // send button has its row number as tag, and the listen button of row 0 has 100. Null means
    // that the row has no cell or no such button; a hidden button is still returned, so callers
    // check its visibility themselves.
    static qe::Node* buttonOf(qe::TableView* table, ssize_t row, int tag) {
        table->setContentOffset(rowInView(table, row));
        advance(1.0 / 60);
        qe::TableViewCell* cell = table->cellAtIndex(row);
        if (!cell) return nullptr;
        std::vector<qe::Node*> stack{cell};
        while (!stack.empty()) {
            qe::Node* n = stack.back();
            stack.pop_back();
            // The type is tested along with the tag, because other nodes in the cell could carry
            // the same number.
            if (dynamic_cast<qe::MenuItem*>(n) && n->getTag() == tag) return n;
            for (qe::Node* c : n->getChildren()) stack.push_back(c);
        }
        return nullptr;
    }
    // The language and accent keys of the catalogue, in its order.
    static std::vector<std::pair<std::string, std::vector<std::string>>> catalogue() {
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        // The tests use positions in this list as row numbers: language i is row i of the picker,
        // and accent j is row j one level down.
        for (const auto& [language, accents] : shared()->soundsDictionary) {
            std::vector<std::string> keys;
            for (const auto& [accent, entries] : accents.asValueMap()) keys.push_back(accent);
            out.push_back({language, keys});
        }
        return out;
    }
};

TEST_F(SoundShopTest, ThePickerGoesDownToTheMessagesAndBackForEveryLanguage) {
    SoundShop* s = openPicker();
    ASSERT_NE(s, nullptr);
    const auto languages = catalogue();
    ASSERT_EQ(languages.size(), 2u);  // ARABIC, ENGLISH
    for (size_t i = 0; i < languages.size(); ++i) {
        // Each accent starts again from the list of languages, so the way back up is tested as
        // often as the way down.
        for (size_t j = 0; j < languages[i].second.size(); ++j) {
            EXPECT_EQ(shared()->soundShopLevel, 0);
            EXPECT_FALSE(s->levelBackButton->isVisible());
            tapRow(s->tableView, static_cast<ssize_t>(i));
            const std::string language = languages[i].first;
            EXPECT_EQ(shared()->soundShopLevel, 1);
            // At the language level the path ends in a slash, to which the accent is then added:
            // "ENGLISH/" becomes "ENGLISH/AMERICAN".
            EXPECT_EQ(shared()->soundShopPath, language + "/");
            // The Arabic title is compared in its localised form, the other with the key itself.
            EXPECT_EQ(s->titleLabel->getString(), language == "ARABIC" ? text("ARABIC") : language);
            EXPECT_EQ(s->numberOfCellsInTableView(s->tableView),
                      static_cast<ssize_t>(languages[i].second.size()));
            tapRow(s->tableView, static_cast<ssize_t>(j));
            EXPECT_EQ(shared()->soundShopLevel, 2);
            EXPECT_EQ(shared()->soundShopPath, language + "/" + languages[i].second[j]);
            SoundShopBuy* buy = SoundShopBuy::getInstance();
            ASSERT_NE(buy, nullptr);
            EXPECT_EQ(buy->getParent(), s);
            EXPECT_EQ(buy->numberOfCellsInTableView(buy->tableView), 16);
            ASSERT_TRUE(tapNode(buy->backItem));
            advance(0.1);
            EXPECT_EQ(SoundShopBuy::getInstance(), nullptr);
            // Closing the messages takes the picker back one level only, and the path loses its
            // accent but keeps the language.
            EXPECT_EQ(shared()->soundShopLevel, 1);
            EXPECT_EQ(shared()->soundShopPath, language + "/");
            ASSERT_TRUE(tapNode(s->levelBackButton));  // over the close button
            // Both buttons share a place, so the picker still being there proves that the back
            // button took the tap.
            EXPECT_EQ(SoundShop::getInstance(), s);
            EXPECT_EQ(shared()->soundShopPath, "");
            EXPECT_EQ(s->titleLabel->getString(), text("Sounds Picker"));
        }
    }
    // At the top level the back button is hidden, and the same place now belongs to the close
    // button.
    ASSERT_TRUE(tapNode(s->closeButton));
    advance(0.1);
    EXPECT_EQ(SoundShop::getInstance(), nullptr);
}

TEST_F(SoundShopTest, RowNamesFollowTheVoiceLanguage) {
    for (const bool arabic : {false, true}) {
        reset(arabic);
        SoundShop* s = openPicker();
        // Gives the first non-empty text among the cell's direct children, or an empty string if
        // there is none.
        auto name = [&](ssize_t row) {
            for (qe::Node* c : s->tableView->cellAtIndex(row)->getChildren())
                if (!c->getDisplayText().empty()) return c->getDisplayText();
            return std::string();
        };
        EXPECT_EQ(name(0), text("ARABIC"));
        EXPECT_EQ(name(1), text("ENGLISH"));
        tapRow(s->tableView, 0);  // ARABIC: the accents by their localised names
        // The first three accents have names under the numbered keys lang_0 to lang_2, in row
        // order.
        for (ssize_t k = 0; k < 3; ++k) EXPECT_EQ(name(k), text("lang_" + std::to_string(k)));
        // Called directly instead of tapped; it returns to the languages so that row 1 means
        // ENGLISH again.
        s->backButton(nullptr);
        tapRow(s->tableView, 1);
        EXPECT_EQ(name(0), text("AMERICAN"));
    }
}

TEST_F(SoundShopTest, BuyingNeedsFiftyCoins) {
    struct Case {
        int coins;
        bool bought;
    };
    // One coin short, the exact price and one coin over: 50 itself has to be enough.
    for (const Case c : {Case{49, false}, Case{50, true}, Case{51, true}}) {
        // A message bought in the previous pass would have no visible buy button, so each pass
        // begins with none owned.
        shared()->purchasedVoiceMessages.clear();
        store().setIntegerForKey("coins", c.coins);
        freshMenu();
        SoundShop* s = openPicker();
        tapRow(s->tableView, 1);  // ENGLISH
        tapRow(s->tableView, 0);  // AMERICAN
        SoundShopBuy* buy = SoundShopBuy::getInstance();
        ASSERT_NE(buy, nullptr);
        qe::Node* buyButton = buttonOf(buy->tableView, 3, 3);  // the fourth message
        ASSERT_NE(buyButton, nullptr);
        // Drops the calls made while the screens opened, leaving only those of the purchase.
        javaCalls();
        ASSERT_TRUE(tapNode(buyButton));
        const auto calls = javaCalls();
        const auto boxes = qe::drainMessageBoxes();
        if (c.bought) {
            // The last part of the key counts from 0, so the fourth message is 3.
            EXPECT_EQ(shared()->purchasedVoiceMessages,
                      std::vector<std::string>{"ENGLISH/AMERICAN/3"});
            // The backend is sent the change, not the new balance.
            EXPECT_EQ(argsOf(calls, "updateCoins"), std::vector<std::string>{"[-50]"});
            EXPECT_EQ(argsOf(calls, "setCounterReason"),
                      std::vector<std::string>{R"(["voice-buy"])"});
            // The owned list travels as one string with a ^ after each key, the last one included.
            EXPECT_EQ(argsOf(calls, "saveSoundsOfPlayer"),
                      std::vector<std::string>{R"(["ENGLISH/AMERICAN/3^"])"});
            EXPECT_FALSE(buyButton->isVisible());
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_TRUE(shared()->purchasedVoiceMessages.empty());
            EXPECT_TRUE(argsOf(calls, "updateCoins").empty());
            // A refusal for lack of coins leaves everything as it was: nothing owned, nothing
            // charged, and the button still there.
            EXPECT_TRUE(buyButton->isVisible());
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].title, text("Ooops!"));
            EXPECT_EQ(boxes[0].text,
                      screenkit::fillIn(text("You do not have enough coins , you need %s coins"),
                                        {"50"}));
        }
    }
    // Opened again, the bought message has no buy button; the others still have theirs.
    freshMenu();
    SoundShop* s = openPicker();
    tapRow(s->tableView, 1);
    tapRow(s->tableView, 0);
    SoundShopBuy* buy = SoundShopBuy::getInstance();
    // The last pass bought the message with 51 coins and nothing has cleared it since. Its button
    // still exists but is hidden, which is why the pointer can be used here.
    EXPECT_FALSE(buttonOf(buy->tableView, 3, 3)->isVisible());
    EXPECT_TRUE(buttonOf(buy->tableView, 2, 2)->isVisible());
}

// The backend refused the purchase (its balance was lower than the device's): the player is
// told, the owned list is the backend's again and the message can be bought again.
TEST_F(SoundShopTest, ARefusedPurchaseIsToldAndItsBuyButtonComesBack) {
    store().setIntegerForKey("coins", 500);
    freshMenu();
    SoundShop* s = openPicker();
    tapRow(s->tableView, 1);  // ENGLISH
    tapRow(s->tableView, 0);  // AMERICAN
    SoundShopBuy* buy = SoundShopBuy::getInstance();
    ASSERT_NE(buy, nullptr);
    ASSERT_TRUE(tapNode(buttonOf(buy->tableView, 3, 3)));
    // The message counts as owned straight after the tap, before any answer from the backend, so a
    // refusal has something to undo.
    ASSERT_EQ(shared()->purchasedVoiceMessages, std::vector<std::string>{"ENGLISH/AMERICAN/3"});
    EXPECT_FALSE(buttonOf(buy->tableView, 3, 3)->isVisible());
    // The backend's balance and owned list come first and the refusal last, so the device already
    // has the true values when the player is told.
    command(R"({"cmd":"java.callback","name":"Java_com_vessik_ParseX_coins","args":[20]})");
    command(R"({"cmd":"java.callback","name":"Java_com_vessik_ParseX_setPurchasedVoiceMessages",)"
            R"("args":[[]]})");
    command(R"({"cmd":"java.callback","name":"Java_com_vessik_ParseX_requestRefused",)"
            R"("args":["voice-buy","not-enough-coins","You do not have enough coins."]})");
    advance(0.1);
    const auto boxes = qe::drainMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The box uses the game's own localised sentence with the price filled in, not the text sent
    // with the refusal.
    EXPECT_EQ(boxes[0].text,
              screenkit::fillIn(text("You do not have enough coins , you need %s coins"), {"50"}));
    EXPECT_TRUE(shared()->purchasedVoiceMessages.empty());
    EXPECT_EQ(store().getIntegerForKey("coins"), 20);
    // The button is looked up again instead of kept from before, as the table may have rebuilt its
    // cells in between.
    EXPECT_TRUE(buttonOf(buy->tableView, 3, 3)->isVisible());
}

TEST_F(SoundShopTest, ListeningPlaysARandomVariantFromTheAccentsFolder) {
    struct Case {
        bool arabicInterface;
        ssize_t language;  // 0 ARABIC, 1 ENGLISH
        const char* pattern;
    };
    // Both voices are crossed with both interface languages, which shows that the folder follows
    // the chosen accent and not the language of the interface.
    for (const Case c : {Case{false, 1, "sounds/american/hello[123]\\.mp3"},
                         Case{true, 1, "sounds/american/hello[123]\\.mp3"},
                         Case{false, 0, "sounds/egyptian/hello[123]\\.mp3"},
                         Case{true, 0, "sounds/egyptian/hello[123]\\.mp3"}}) {
        reset(c.arabicInterface);
        SoundShop* s = openPicker();
        tapRow(s->tableView, c.language);
        tapRow(s->tableView, 0);
        SoundShopBuy* buy = SoundShopBuy::getInstance();
        ASSERT_NE(buy, nullptr);
        std::set<std::string> heard;
        // If the three variants are equally likely, 30 taps miss one of them with a chance of
        // about 3 × (2/3)^30, or 1.6 in 100,000, so the check for all three hardly ever fails by
        // bad luck.
        for (int k = 0; k < 30; ++k) {
            sounds();
            ASSERT_TRUE(tapNode(buttonOf(buy->tableView, 0, 100)));
            const auto played = effectFiles(sounds());
            ASSERT_EQ(played.size(), 1u);
            EXPECT_TRUE(std::regex_match(played[0], std::regex(c.pattern))) << played[0];
            heard.insert(played[0]);
        }
        EXPECT_EQ(heard.size(), 3u);                              // every variant comes up
        // The Java calls were not read during the loop, so this covers all 30 taps at once.
        EXPECT_TRUE(argsOf(javaCalls(), "updateCoins").empty());  // listening is free
    }
}

TEST_F(SoundShopTest, SendingGoesThroughTheBridgeOfTheMatchAndCostsFiftyCoins) {
    struct Case {
        const char* kind;
        bool room, autoPilot;
        int coins;
        const char* method;  // the sending call, or "" for none
    };
    // The room case holds 80 coins to show that the price stays 50 and does not take the whole
    // balance. On auto-pilot the message is paid for and heard, but neither sending call is made.
    const Case cases[] = {{"online", false, false, 50, "sendMessageToOthers"},
                          {"room", true, false, 80, "sendSound"},
                          {"auto-pilot", false, true, 50, ""},
                          {"too poor", false, false, 49, ""}};
    for (const Case& c : cases) {
        freshMenu();
        // The message sent below is row 1, ENGLISH/AMERICAN/3; the row before it makes sure that
        // the button's own row is used.
        shared()->purchasedVoiceMessages = {"ARABIC/GULF/2", "ENGLISH/AMERICAN/3"};
        shared()->isRoomMatch = c.room;
        shared()->isAutoPilot = c.autoPilot;
        shared()->roomPlayerIds = {"p7", "p9"};
        store().setIntegerForKey("coins", c.coins);
        auto* owned = open<PurchasedSounds>("purchased");
        ASSERT_NE(owned, nullptr);
        EXPECT_EQ(owned->numberOfCellsInTableView(owned->tableView), 2);
        sounds();
        javaCalls();
        ASSERT_TRUE(tapNode(buttonOf(owned->tableView, 1, 1))) << c.kind;
        const auto calls = javaCalls();
        const auto played = effectFiles(sounds());
        const bool paid = c.coins >= 50;
        EXPECT_EQ(argsOf(calls, "updateCoins"),
                  paid ? std::vector<std::string>{"[-50]"} : std::vector<std::string>{})
            << c.kind;
        EXPECT_EQ(qe::drainMessageBoxes().size(), paid ? 0u : 1u) << c.kind;
        // An ASSERT, because played[0] is read below and would not exist if nothing had been
        // played.
        ASSERT_EQ(played.size(), paid ? 1u : 0u) << c.kind;
        const std::regex file("sounds/american/hurryup[123]\\.mp3");  // ENGLISH/AMERICAN/3
        if (paid) {
            EXPECT_TRUE(std::regex_match(played[0], file)) << played[0];
        }
        const auto toOthers = argsOf(calls, "sendMessageToOthers");
        const auto toRoom = argsOf(calls, "sendSound");
        // The method is turned into a std::string, since comparing two char pointers would compare
        // addresses and not text.
        EXPECT_EQ(toOthers.size(), std::string(c.method) == "sendMessageToOthers" ? 1u : 0u)
            << c.kind;
        EXPECT_EQ(toRoom.size(), std::string(c.method) == "sendSound" ? 1u : 0u) << c.kind;
        if (!toOthers.empty()) {
            // The others must get the very file that was played here, not a second random variant.
            EXPECT_EQ(toOthers[0], R"(["VOICE_MSG",")" + played[0] + R"("])");
        }
        if (!toRoom.empty()) {
            // The room's bridge gets the players too, each id followed by ^: p7 and p9 become
            // "p7^p9^".
            EXPECT_EQ(toRoom[0], R"([")" + played[0] + R"(","p7^p9^"])");
        }
    }
    // The match flags live in the shared state, so they are put back for the tests that follow.
    shared()->isRoomMatch = false;
    shared()->isAutoPilot = false;
}

TEST_F(SoundShopTest, AKeyTheCatalogueLacksShowsWithoutButtons) {
    // An index past the end of the list, an unknown language and a key without accent or index,
    // followed by one good key.
    shared()->purchasedVoiceMessages = {"ENGLISH/AMERICAN/99", "KLINGON/X/0", "ENGLISH",
                                        "ENGLISH/AMERICAN/0"};
    auto* owned = open<PurchasedSounds>("purchased");
    ASSERT_NE(owned, nullptr);
    for (ssize_t row = 0; row < 3; ++row) {
        EXPECT_EQ(buttonOf(owned->tableView, row, static_cast<int>(row)), nullptr) << row;
        // Such a row stays in the list but gives an empty file name, so there is nothing for it to
        // play or send.
        EXPECT_TRUE(owned->variantFile(static_cast<size_t>(row)).empty()) << row;
    }
    // The good key keeps its own row and tag 3; the bad ones before it neither stop the list nor
    // shift it.
    EXPECT_NE(buttonOf(owned->tableView, 3, 3), nullptr);
}

TEST_F(SoundShopTest, TheMatchsVoiceButtonOpensThePickerUntilAMessageIsOwned) {
    auto reply = command(R"({"cmd":"debug.startOfflineMatch","seed":4})");
    ASSERT_TRUE(reply["ok"].GetBool());
    advance(2.5);
    KXGameplay* game = KXGameplay::getInstance();
    ASSERT_NE(game, nullptr);
    // With nothing owned there is nothing to send, so the match's button leads to the picker.
    game->voicMsgBtn(nullptr);
    ASSERT_NE(SoundShop::getInstance(), nullptr);
    EXPECT_EQ(SoundShop::getInstance()->getParent(), game);
    SoundShop::getInstance()->backScreen(nullptr);
    // The picker has to be gone before the same button is used again with a message owned.
    advance(0.1);
    shared()->purchasedVoiceMessages = {"ENGLISH/AMERICAN/1"};
    game->voicMsgBtn(nullptr);
    ASSERT_NE(PurchasedSounds::getInstance(), nullptr);
    EXPECT_EQ(PurchasedSounds::getInstance()->getParent(), game);
}

}  // namespace

// The shipped catalogue is whole; each damaged shape is named, the rest still checked.
TEST(VoiceCatalogue, EveryUnusablePartIsNamed) {
    // An empty list means no problems, so a damaged entry or missing clip in the real catalogue
    // would show up here by name.
    EXPECT_EQ(voicemessages::catalogueProblems(shared()->soundsDictionary),
              std::vector<std::string>{});
    // Wraps the fields as a list holding a single message, the shape in which an accent keeps its
    // messages.
    auto entry = [](qe::ValueMap fields) { return qe::Value(qe::ValueVector{qe::Value(fields)}); };
    auto accent = [](const char* key, qe::Value v) {
        return qe::Value(qe::ValueMap{{key, std::move(v)}});
    };
    // The sound starting point: hello has three clips, so a count of 3 is met and 4 is one too
    // many.
    const qe::ValueMap good = {{"name", qe::Value("hello")},
                               {"count", qe::Value(3)},
                               {"displayName", qe::Value("Hello!")}};
    // Copies the good message and replaces one field, so that each case has a single fault and
    // must give a single problem.
    auto with = [&](const char* key, qe::Value v) {
        qe::ValueMap m = good;
        m[key] = std::move(v);
        return m;
    };
    const struct {
        const char* what;
        qe::ValueMap catalogue;
        const char* named;
    } cases[] = {
        {"nothing", {}, "it holds no languages"},
        {"a language as text", {{"ENGLISH", qe::Value("x")}}, "language \"ENGLISH\" is not"},
        {"an accent as a number",
         {{"ENGLISH", accent("AMERICAN", qe::Value(4))}},
         "accent \"ENGLISH/AMERICAN\" is not a list"},
        {"a message as text",
         {{"ENGLISH", accent("AMERICAN", qe::Value(qe::ValueVector{qe::Value("hi")}))}},
         "message ENGLISH/AMERICAN/0 is not a dictionary"},
        {"no name",
         {{"ENGLISH", accent("AMERICAN", entry(with("name", qe::Value(7))))}},
         "has no text \"name\""},
        {"a count as text",
         {{"ENGLISH", accent("AMERICAN", entry(with("count", qe::Value("3"))))}},
         "has no whole number \"count\""},
        {"a count of a billion",
         {{"ENGLISH", accent("AMERICAN", entry(with("count", qe::Value(1000000000))))}},
         "a \"count\" of 1000000000"},
        {"a clip that is not there",
         {{"ENGLISH", accent("AMERICAN", entry(with("count", qe::Value(4))))}},
         "\"sounds/american/hello4.mp3\", which is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problems = voicemessages::catalogueProblems(c.catalogue);
        // One fault gives one problem. For the count of a billion this also means that the number
        // itself is refused, instead of each missing clip being listed.
        ASSERT_EQ(problems.size(), 1u);
        // Only a telling part of the message is compared, so the rest of its wording can change
        // freely.
        EXPECT_NE(problems[0].find(c.named), std::string::npos) << problems[0];
    }
}
