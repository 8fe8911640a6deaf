/*
 * Runs a table of texts through the splitter and compares whole lists: "a^b^" gives two pieces
 * because nothing follows the last separator, "|x" keeps its empty first piece, and an empty text
 * gives no pieces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/KXSharedData.h"

TEST(SharedDataTest, SplitKeepsInnerEmptyPiecesButNoTrailingOne) {
    struct Case {
        std::string text;
        char sep;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"a|b|c", '|', {"a", "b", "c"}},
        {"a||b", '|', {"a", "", "b"}},
        {"a^b^", '^', {"a", "b"}},
        {"", ',', {}},
        {"|x", '|', {"", "x"}},
        {"1,2,3,-9", ',', {"1", "2", "3", "-9"}},
        {"no separator", '|', {"no separator"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXSharedData::splitBeforSlash(c.text, c.sep), c.want) << c.text;
}
