/*
 * Maps the computer's levels to their stored keys and shown names, and picks a move with the
 * method belonging to the level. One table serves the lookups in both directions, so a new level
 * needs an entry there and a case in `chooseLevelMove`.
 */
#include "core/rules/computer_levels.h"

#include "core/rules/hidden_search.h"
#include "core/rules/line_evaluator.h"

namespace quintara::rules {

namespace {

struct LevelEntry {
    ComputerLevel level;
    std::string_view key;   // as stored under "COMPUTER_LEVEL"
    std::string_view name;  // as shown, and the key of its translation
};
constexpr LevelEntry kLevelTable[] = {{ComputerLevel::Easy, "EASY", "Easy"},
                                      {ComputerLevel::Medium, "MEDIUM", "Medium"},
                                      {ComputerLevel::Hard, "HARD", "Hard"}};

const LevelEntry& entryOf(ComputerLevel level) {
    for (const LevelEntry& entry : kLevelTable)
        if (entry.level == level) return entry;
    // A level absent from the table counts as the first entry, so Easy has to stay first to agree
    // with `computerLevelFromKey`.
    return kLevelTable[0];
}

}  // namespace

// The match is exact, including letter case: "HARD" gives Hard, while "Hard" or an empty key gives
// Easy.
ComputerLevel computerLevelFromKey(std::string_view key) {
    for (const LevelEntry& entry : kLevelTable)
        if (entry.key == key) return entry.level;
    return ComputerLevel::Easy;
}

std::string_view computerLevelKey(ComputerLevel level) {
    return entryOf(level).key;
}

std::string_view computerLevelName(ComputerLevel level) {
    return entryOf(level).name;
}

std::optional<ComputerMove> chooseLevelMove(ComputerLevel level, const TableView& view,
                                            const RandomSource& random) {
    switch (level) {
        case ComputerLevel::Medium: {
            LineBoard lines(view.board);
            return chooseBestPlay(lines, view.hand, view.chip, view.counts, EvaluatorWeights{},
                                  random);
        }
        case ComputerLevel::Hard:
            return chooseHardMove(view, random);
        case ComputerLevel::Easy:
            // Leaves the switch for the call below, which also serves a value outside the enum.
            break;
    }
    return chooseComputerMove(view.board, view.hand, view.chip, random);
}

}  // namespace quintara::rules
