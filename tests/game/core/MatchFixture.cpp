/*
 * Runs one headless game for the whole test process and drives it with JSON command lines, the way
 * an outside automation client would. The session object starts the host before the first test and
 * publishes itself through a static pointer, which send() uses to reach the command driver. The
 * helpers that play a match go through send(), while those that prepare one edit the hands and the
 * draw pile of the live game directly. Because the game outlives each test, shared settings are
 * set again before every test and leftover records are drained after every deal.
 */
#include "MatchFixture.h"

#include <filesystem>
#include <memory>

#include "GameProcess.h"
#include "apps/host/Host.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/media/Audio.h"
#include "engine/platform/Platform.h"
#include "game/core/KXSharedData.h"
#include "game/core/MatchReport.h"

namespace match_testing {
namespace {

// GoogleTest runs SetUp before the first test and TearDown after the last one, so all tests share
// this one host and its data directory.
class Session : public ::testing::Environment {
  public:
    void SetUp() override {
        qe::setLogToStderr(false);
        dir_ = freshDataDir("game-core");
        host::Options options;
        options.headless = true;
        options.automation = true;
        options.renderer = "none";
        options.dataDir = dir_;
        options.assetDir = gameAssets();
        options.seed = 1;
        host_ = std::make_unique<host::Host>();
        std::string error;
        ASSERT_TRUE(host_->configure(options, error)) << error;
        registerMatchAutomation(host_->driver());
        ASSERT_TRUE(host_->launch());
        // Set last: a failed assertion above returns early and leaves the pointer null, which
        // MatchTest::SetUp turns into a failure of its own before send() can dereference it.
        instance = this;
    }
    void TearDown() override {
        // The director is reset while the host still exists, and the data directory is removed
        // only after the host is gone.
        qe::Director::getInstance().reset();
        host_.reset();
        instance = nullptr;
        std::filesystem::remove_all(dir_);
    }
    host::Host& host() { return *host_; }
    static inline Session* instance = nullptr;

  private:
    std::unique_ptr<host::Host> host_;
    std::string dir_;
};

// Registration happens during static initialization, before the tests run, and GoogleTest takes
// ownership of the object. The variable exists only to trigger that call.
[[maybe_unused]] ::testing::Environment* const gSession =
    ::testing::AddGlobalTestEnvironment(new Session);

}  // namespace

// Parse copies strings into the document, so the reply stays valid after the local text is
// destroyed.
rapidjson::Document send(const std::string& line) {
    rapidjson::Document reply;
    std::string text = Session::instance->host().driver().handleLine(line);
    reply.Parse(text.c_str());
    return reply;
}

void MatchTest::SetUp() {
    ASSERT_NE(Session::instance, nullptr);
    setCoins(0);
    // These values live in a process-wide singleton, so a zoom type or an online mode left by an
    // earlier test would otherwise carry over.
    KXSharedData::getSharedInstance()->zoomType = "ZOOM_PINCH";
    KXSharedData::getSharedInstance()->gameMode = "offline";
    send(R"({"cmd":"kvset","key":"SOUND_EFFECTS","value":true,"type":"bool"})");
}

// extraFields is pasted in right after the seed, so it must be empty or begin with a comma: seed
// 27 with ,"zoomType":"ZoomOne" ends the command in "seed":27,"zoomType":"ZoomOne"}.
void MatchTest::startMatch(std::uint64_t seed, const std::string& extraFields) {
    auto reply = send(R"({"cmd":"debug.startOfflineMatch","seed":)" + std::to_string(seed) +
                      extraFields + "}");
    ASSERT_TRUE(reply["ok"].GetBool())
        << (reply.HasMember("error") ? reply["error"].GetString() : "");
    ASSERT_NE(game(), nullptr);
    advance(2.5);  // the last cell lands 0.12 s x 18 after the deal
    // The results are dropped on purpose: draining here means that later calls report only what
    // the test itself caused.
    javaCalls();
    notices();
    effects();
    qe::drainMessageBoxes();
}

void MatchTest::advance(double seconds) {
    auto reply = send(R"({"cmd":"advance","seconds":)" + std::to_string(seconds) + "}");
    ASSERT_TRUE(reply["ok"].GetBool());
}

// The position counts from 0 in the current hand, so it shifts once a card is played. The reply's
// ok covers the tap, not the move: a tap that the game's rules refuse passes here too.
void MatchTest::tapHand(int position) {
    auto reply = send(R"({"cmd":"tap","class":"Card","tag":)" +
                      std::to_string(rules::handNodeTag(position)) + "}");
    ASSERT_TRUE(reply["ok"].GetBool()) << "hand card " << position;
}

void MatchTest::tapCell(int x, int y) {
    auto reply = send(R"({"cmd":"tap","class":"Card","tag":)" +
                      std::to_string(rules::boardNodeTag(x, y)) + "}");
    ASSERT_TRUE(reply["ok"].GetBool()) << "cell " << x << "," << y;
}

void MatchTest::setCoins(int coins) {
    send(R"({"cmd":"kvset","key":"coins","value":)" + std::to_string(coins) + R"(,"type":"int"})");
}

std::vector<services::RecordedCall> MatchTest::javaCalls() {
    return services::ScriptedJava::getInstance().drainCalls();
}

// Drains the whole record, not just the calls of this method. Asking for a second method right
// afterwards finds nothing, so fetch the full list when a test needs both.
std::vector<services::RecordedCall> MatchTest::javaCalls(const std::string& method) {
    std::vector<services::RecordedCall> out;
    for (auto& call : javaCalls())
        if (call.method == method) out.push_back(call);
    return out;
}

std::vector<std::string> MatchTest::notices() {
    static const std::string prefix = "Notice: ";
    std::vector<std::string> out;
    // The log is emptied as well, including the lines that are not notices. Matching at position 0
    // keeps only lines that start with the prefix, so "Notice: Hi" gives "Hi".
    for (auto& line : qe::drainLogLines())
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

std::vector<std::string> MatchTest::effects() {
    std::vector<std::string> out;
    for (auto& record : qe::AudioEngine::getInstance().drainRecords())
        if (record.kind == "effect" && record.action == "play") out.push_back(record.file);
    return out;
}

Card* MatchTest::takeFromPile(const std::string& name) {
    const rules::CardName wanted = rules::parseCardName(name);
    auto cards = game()->fullCardDeck.cards();
    for (size_t i = 0; i < cards.size(); ++i) {
        if (cards[i].name == wanted) {
            const int id = cards[i].cardId;
            game()->fullCardDeck.takeAt(i);
            return game()->pileCard(id);
        }
    }
    // Both copies may be held: take one from a hand, which gets a pile card in its place.
    for (std::vector<Card*>* hand : {&game()->computerHand, &game()->playerHand}) {
        // A reference to the slot, so the replacement lands at the same position and the hand
        // keeps its size and order. With an empty pile there is no replacement, and the card stays
        // where it is.
        for (Card*& held : *hand) {
            if (held->handCard().name != wanted || game()->fullCardDeck.empty()) continue;
            Card* found = held;
            if (found->getParent()) found->removeFromParent();
            held = game()->shuffleDeck();
            if (hand == &game()->playerHand) game()->arrangePlayerCards(game()->playerHand);
            return found;
        }
    }
    return nullptr;
}

// The pile keeps its order and the returned cards follow it: with 90 cards in the pile, two
// returned ones take positions 90 and 91. Clearing the list keeps a card from being in a hand and
// in the pile at once.
void MatchTest::returnToPile(std::vector<Card*>& cards) {
    std::vector<rules::HandCard> pile(game()->fullCardDeck.cards().begin(),
                                      game()->fullCardDeck.cards().end());
    for (Card* card : cards) {
        if (card->getParent()) card->removeFromParent();
        pile.push_back(card->handCard());
    }
    cards.clear();
    game()->fullCardDeck = rules::Deck(std::move(pile));
}

void MatchTest::setHand(std::vector<Card*>& hand, const std::vector<std::string>& names) {
    // The old hand goes back first, so its own cards can be picked again for the new one. The
    // order of names becomes the order of positions that tapHand uses.
    returnToPile(hand);
    for (const std::string& name : names) {
        Card* card = takeFromPile(name);
        ASSERT_NE(card, nullptr) << name;
        hand.push_back(card);
    }
    game()->arrangePlayerCards(game()->playerHand);
}

// x and y are written only on success; otherwise they keep the caller's values.
bool MatchTest::freeCellShowing(const std::string& name, int& x, int& y) const {
    const rules::CardName wanted = rules::parseCardName(name);
    for (int cx = 0; cx < rules::kBoardSide; ++cx) {
        for (int cy = 0; cy < rules::kBoardSide; ++cy) {
            const rules::Cell& cell = game()->boardState.at(cx, cy);
            if (cell.card == wanted && !cell.hasChip()) {
                x = cx;
                y = cy;
                return true;
            }
        }
    }
    return false;
}

rules::BoardState boardOf(const rapidjson::Value& report) {
    std::vector<std::string> names;
    for (auto& cell : report["board"].GetArray()) names.emplace_back(cell["card"].GetString());
    // The cards come first because the chips are placed on a finished board. The names must form a
    // valid board, as the result is dereferenced unchecked. Both loops rely on the report listing
    // cells in index order.
    rules::BoardState board = *rules::BoardState::fromNames(names);
    int index = 0;
    for (auto& cell : report["board"].GetArray()) {
        const rules::Coord at = rules::coordOfIndex(index++);
        if (cell["hasChip"].GetBool()) board.placeChip(at.x, at.y, cell["chipOwner"].GetInt());
        // Copied from the report, not worked out from the chips, so the result shows what the game
        // believes.
        board.at(at.x, at.y).inSequence = cell["isInSequence"].GetBool();
    }
    return board;
}

std::vector<std::string> handOf(const rapidjson::Value& report) {
    std::vector<std::string> hand;
    for (auto& card : report["hand"].GetArray()) hand.emplace_back(card.GetString());
    return hand;
}

}  // namespace match_testing
