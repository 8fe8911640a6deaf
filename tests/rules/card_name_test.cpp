/*
 * Checks the text side of the cards: splitting a name into suit and number, writing it back,
 * comparing two cards, and deriving jack flags from the parsed result. Tables of inputs include
 * malformed text, because parsing returns a fallback value instead of reporting an error. The flag
 * constants defined for the name table also serve the later test that converts a card into a
 * one-eyed jack.
 */
#include "core/rules/card_name.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/rules/classic_layout.h"
#include "core/rules/jacks.h"
#include "rules_test_support.h"

namespace quintara::rules {
namespace {

struct NameCase {
    // Views a string literal, which lives for the whole run, so the stored case never dangles.
    std::string_view name;
    char suit;
    int number;
    JackFlags flags;
};

// The quotes keep an empty name or a doubled space visible in a failure message.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class CardNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CardNameTest, ParsesSuitNumberAndJackFlags) {
    const NameCase& c = GetParam();
    const CardName parsed = parseCardName(c.name);
    EXPECT_EQ(parsed.suit, c.suit);
    EXPECT_EQ(parsed.number, c.number);
    EXPECT_EQ(jackFlagsOf(parsed), c.flags);
}

constexpr JackFlags kNoJack{};
// The values are positional: jack, one-eyed, two-eyed.
constexpr JackFlags kTwoEyed{true, false, true};
constexpr JackFlags kOneEyed{true, true, false};

// Suit case matters for jacks, so "C 11" keeps its number but gets no flags. Without a space the
// number is 0, as in "c11", while an extra space is skipped, as in "h  7".
INSTANTIATE_TEST_SUITE_P(
    Names, CardNameTest,
    ::testing::Values(NameCase{"c 11", 'c', 11, kTwoEyed}, NameCase{"d 11", 'd', 11, kTwoEyed},
                      NameCase{"h 11", 'h', 11, kOneEyed}, NameCase{"s 11", 's', 11, kOneEyed},
                      NameCase{"s 10", 's', 10, kNoJack}, NameCase{"h 12", 'h', 12, kNoJack},
                      NameCase{"d 1", 'd', 1, kNoJack}, NameCase{"C 11", 'C', 11, kNoJack},
                      NameCase{"j 0", 'j', 0, kNoJack}, NameCase{"c11", 'c', 0, kNoJack},
                      NameCase{"h  7", 'h', 7, kNoJack}, NameCase{"", '\0', 0, kNoJack}));

TEST(CardName, EveryPileNameSurvivesFormatting) {
    for (std::string_view name : classicDrawPile())
        EXPECT_EQ(formatCardName(parseCardName(name)), name);
}

TEST(CardName, PlayerComparisonIgnoresSuitCaseButNotNumber) {
    EXPECT_TRUE(samePictureIgnoringCase(parseCardName("H 5"), parseCardName("h 5")));
    EXPECT_FALSE(samePictureIgnoringCase(parseCardName("h 5"), parseCardName("h 6")));
    EXPECT_FALSE(samePictureIgnoringCase(parseCardName("h 5"), parseCardName("d 5")));
    // Equality stays case-sensitive, unlike samePictureIgnoringCase, which accepts this same pair.
    EXPECT_FALSE(parseCardName("H 5") == parseCardName("h 5"));
}

struct DecimalCase {
    std::string_view text;
    std::int32_t value;
};

void PrintTo(const DecimalCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ReadDecimalTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ReadDecimalTest, ReadsLikeAtoi) {
    EXPECT_EQ(readDecimal(GetParam().text), GetParam().value);
}

// Reading stops at the first non-digit, so "7x" gives 7, and text with no digits gives 0. Values
// beyond 32 bits clamp to the nearest limit; the lowest is written as a subtraction because
// 2147483648 does not fit in an int.
INSTANTIATE_TEST_SUITE_P(Texts, ReadDecimalTest,
                         ::testing::Values(DecimalCase{"12", 12}, DecimalCase{"-9", -9},
                                           DecimalCase{"abc", 0}, DecimalCase{"7x", 7},
                                           DecimalCase{" 3", 3}, DecimalCase{"+4", 4},
                                           DecimalCase{"", 0}, DecimalCase{"-", 0},
                                           DecimalCase{"99999999999", 2147483647},
                                           DecimalCase{"-99999999999", -2147483647 - 1}));

TEST(Jacks, CheatMakesAnyCardAOneEyedJackAndKeepsTwoEyes) {
    JackFlags plain = jackFlagsOf(parseCardName("d 5"));
    convertToOneEyedJack(plain);
    EXPECT_EQ(plain, kOneEyed);

    JackFlags twoEyed = jackFlagsOf(parseCardName("c 11"));
    // Conversion adds the one-eyed flag without clearing the two-eyed one, so a converted "c 11"
    // carries all three flags.
    convertToOneEyedJack(twoEyed);
    EXPECT_TRUE(twoEyed.isJack && twoEyed.isOneEyeJack && twoEyed.isTwoEyeJack);
}

TEST(Jacks, TableHoldsTwoOfEachKind) {
    int twoEyed = 0;
    int oneEyed = 0;
    for (const JackEntry& entry : kJackTable) {
        EXPECT_EQ(entry.card.number, kJackNumber);
        // Each comparison adds 0 or 1, which turns the sum into a count of that kind.
        twoEyed += entry.kind == JackKind::TwoEyed;
        oneEyed += entry.kind == JackKind::OneEyed;
    }
    EXPECT_EQ(twoEyed, 2);
    EXPECT_EQ(oneEyed, 2);
}

}  // namespace
}  // namespace quintara::rules
