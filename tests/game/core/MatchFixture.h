#pragma once
// The game launched once per test process like the headless host, with the command that starts
// an offline match, and helpers that drive and set up a match.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/rules/rules.h"
#include "game/core/KXGameplay.h"
#include "services/scripted/ScriptedJava.h"

namespace match_testing {

namespace rules = quintara::rules;

// Sends one automation command to the game of this process and parses the reply.
rapidjson::Document send(const std::string& line);

class MatchTest : public ::testing::Test {
  protected:
    void SetUp() override;

    // A new offline match dealt from `seed`, its deal flight landed, every record drained.
    void startMatch(std::uint64_t seed, const std::string& extraFields = "");
    KXGameplay* game() const { return KXGameplay::getInstance(); }
    rapidjson::Document match() { return send(R"({"cmd":"match"})"); }
    void advance(double seconds);
    // Taps through the touch dispatch, as a finger would.
    void tapHand(int position);
    void tapCell(int x, int y);
    void setCoins(int coins);

    // Records since the last call.
    std::vector<services::RecordedCall> javaCalls();
    std::vector<services::RecordedCall> javaCalls(const std::string& method);
    std::vector<std::string> notices();  // drop-down texts
    std::vector<std::string> effects();  // sound effect files played

    // Set-up: a card of that name taken out of the draw pile (nullptr when none is left).
    Card* takeFromPile(const std::string& name);
    // Puts cards back at the end of the draw pile.
    void returnToPile(std::vector<Card*>& cards);
    // Replaces a hand by cards of these names, taken from the pile; the local hand is laid out.
    void setHand(std::vector<Card*>& hand, const std::vector<std::string>& names);
    // The first cell showing `name` (column by column) without a chip; false when none.
    bool freeCellShowing(const std::string& name, int& x, int& y) const;
};

// The board of a `match` reply as the rules see it.
rules::BoardState boardOf(const rapidjson::Value& report);
std::vector<std::string> handOf(const rapidjson::Value& report);

}  // namespace match_testing
