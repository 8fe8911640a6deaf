// The levels of the computer against each other on the pure rules: seeded matches, the
// seats swapping the first move every match, with win rates and their 95% (Wilson)
// intervals, and the cost of one move per level (median and worst, in CPU time on one core).
// Usage: tournament [--matches N] [--seed S] [--pairs medium-easy,hard-medium,hard-easy]
//                   [--moving-second] [--deals D --candidates K --plies P ...]
// The Hard level's budget and the weights of its judgement can be set for tuning; the
// win rates are also given by the seat the first level of a pairing had.
#include <time.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/rules/level_match.h"

namespace {

using namespace quintara::rules;
// The CPU time of this thread, in microseconds: the cost of a move on one core, whatever else
// the machine runs.
double threadMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Both parts are brought to microseconds in a double, so a cost is the difference of two
    // readings and keeps fractions of a microsecond.
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Bounds as fractions from 0 to 1; they become per cent only when printed.
struct Interval {
    double low, high;
};

// The Wilson interval pulls the centre towards one half and stays meaningful near 0 and 1, where
// the plain normal interval would not. With 60 successes in 100 trials p is 0.6, the centre about
// 0.596 and the half width about 0.094, which gives roughly 0.502 to 0.691.
Interval wilson(int successes, int trials) {
    // No trials happens for the decided matches when a whole pairing was drawn; without this the
    // division gives no number.
    if (trials == 0) return {0, 0};
    const double z = 1.96;
    const double n = trials;
    const double p = successes / n;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
    return {centre - half, centre + half};
}

// The exact, lower-case names that --pairs accepts.
std::map<std::string, ComputerLevel> levelsByName() {
    return {{"easy", ComputerLevel::Easy},
            {"medium", ComputerLevel::Medium},
            {"hard", ComputerLevel::Hard}};
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Seeded matches between the computer's levels"};
    int matches = 2000;
    std::uint32_t seed = 1;
    std::string pairs = "medium-easy,hard-medium,hard-easy";
    app.add_option("--matches", matches, "matches per pairing")->check(CLI::Range(1, 100000));
    // Every pairing starts again from this seed, so all pairings are played on the same series of
    // match seeds.
    app.add_option("--seed", seed, "first seed; match i uses seed + i");
    app.add_option("--pairs", pairs, "pairings as level-level, comma separated");
    bool movingSecond = false;
    app.add_flag("--moving-second", movingSecond,
                 "the first level of a pairing always moves second (and sees the other's draws)");
    // The options write straight into the fields, so a field whose option is absent keeps the
    // default of its type.
    SearchBudget budget;
    app.add_option("--deals", budget.deals, "Hard: deals of the hidden cards")
        ->check(CLI::Range(0, 256));
    app.add_option("--candidates", budget.candidates, "Hard: plays searched")
        ->check(CLI::Range(1, 64));
    app.add_option("--plies", budget.plies, "Hard: plays simulated after each")
        ->check(CLI::Range(0, 200));
    app.add_option("--jack-plays", budget.jackPlays, "Hard: jack plays of each kind it simulates");
    HardJudgement judge;
    app.add_option("--sequence", judge.sequence, "Hard: worth of a sequence");
    app.add_option("--result", judge.result, "Hard: worth of the match's result");
    app.add_option("--mover-completes", judge.moverCompletes,
                   "Hard: a completion in the mover's hand");
    app.add_option("--waiting-completes", judge.waitingCompletes, "Hard: one in the other hand");
    app.add_option("--waiting-blocked", judge.waitingBlocked, "Hard: one the mover can block");
    app.add_option("--ticket", judge.ticket, "Hard: a card left that fills a completing cell");
    app.add_option("--both-cells", judge.bothCells, "Hard: per mille more when both its cells do");
    app.add_option("--build", judge.build, "Hard: a window of three");
    app.add_option("--held", judge.held, "Hard: chance of a cell whose card is held");
    app.add_option("--per-copy", judge.perCopy, "Hard: chance per copy left to draw");
    app.add_option("--by-jack", judge.byJack, "Hard: chance by a two-eyed jack left");
    app.add_option("--twos", judge.pairs, "Hard: ten windows of two");
    app.add_option("--two-eyed-held", judge.twoEyedInHand, "Hard: a two-eyed jack in hand");
    app.add_option("--one-eyed-held", judge.oneEyedInHand, "Hard: a one-eyed jack in hand");
    CLI11_PARSE(app, argc, argv);

    const auto names = levelsByName();
    // Shared by all pairings: a level that plays in two of them has its moves pooled into one
    // distribution.
    std::map<ComputerLevel, std::vector<double>> costs;  // microseconds per move
    std::stringstream list(pairs);
    std::string pair;
    bool illegal = false;
    // Names are checked as each pairing comes up, so those before an unknown one have already been
    // played and printed.
    while (std::getline(list, pair, ',')) {
        const auto dash = pair.find('-');
        const auto a = names.find(pair.substr(0, dash));
        // Without a dash the first name is the whole entry, so the second is forced to "not found"
        // and an entry such as "hard" is refused.
        const auto b = dash == std::string::npos ? names.end() : names.find(pair.substr(dash + 1));
        if (a == names.end() || b == names.end()) {
            std::fprintf(stderr, "unknown pairing \"%s\"\n", pair.c_str());
            return 2;
        }
        int wins = 0, draws = 0, losses = 0, byPile = 0, plays = 0;
        std::array<int, 2> winsBySeat{};  // the first level's wins when it moved first, second
        std::array<int, 2> matchesBySeat{};
        for (int i = 0; i < matches; ++i) {
            // The sum is unsigned, so a seed near the top of the range wraps round to 0.
            const std::uint32_t matchSeed = seed + static_cast<std::uint32_t>(i);
            // On even matches the first level of the pairing has seat 0, on odd ones seat 1; with
            // --moving-second it has seat 1 throughout.
            const bool firstSeatIsA = !movingSecond && i % 2 == 0;
            const std::array<ComputerLevel, 2> levels =
                firstSeatIsA ? std::array{a->second, b->second} : std::array{b->second, a->second};
            const SeatChooser level = levelChooser(levels, matchSeed, budget, judge);
            // Wraps the real chooser and hands its move on unchanged, so timing does not alter
            // play. The cost is filed under the level sitting in the seat, not under the seat,
            // because the seats swap.
            const SeatChooser timed = [&](int seat, const TableView& view) {
                const double start = threadMicros();
                auto move = level(seat, view);
                costs[levels[static_cast<std::size_t>(seat)]].push_back(threadMicros() - start);
                return move;
            };
            const LevelMatchResult result = playLevelMatch(matchSeed, timed);
            // Remembered across all pairings: an illegal play does not stop the run, but it makes
            // the program end with 1.
            illegal = illegal || result.illegalPlay;
            plays += result.plays;
            byPile += result.endedByPile;
            const int seatOfA = firstSeatIsA ? 0 : 1;
            ++matchesBySeat[static_cast<std::size_t>(seatOfA)];
            // A winner seat of -1 means that nobody won.
            if (result.winnerSeat == -1)
                ++draws;
            else if (result.winnerSeat == seatOfA) {
                ++wins;
                ++winsBySeat[static_cast<std::size_t>(seatOfA)];
            } else
                ++losses;
        }
        const Interval w = wilson(wins, matches);
        // Draws count against the level in the first interval and are left out of the second. With
        // 50 wins, 30 draws and 20 losses the rates are 50% and 71.4%.
        const Interval decisive = wilson(wins, wins + losses);
        // The seat counts are raised to at least 1 as divisors, since a seat may never have been
        // used: the first level has no match in seat 0 under --moving-second, and none in seat 1
        // when a single match is played.
        std::printf(
            "%-12s %5d matches: wins %5d, draws %4d, losses %4d | win rate %5.1f%% [%5.1f, %5.1f] "
            "| of decided %5.1f%% [%5.1f, %5.1f] | moving first %5.1f%%, second %5.1f%% | ended by "
            "the pile %4.1f%%, %.1f plays/match\n",
            pair.c_str(), matches, wins, draws, losses, 100.0 * wins / matches, 100 * w.low,
            100 * w.high, wins + losses ? 100.0 * wins / (wins + losses) : 0.0, 100 * decisive.low,
            100 * decisive.high, 100.0 * winsBySeat[0] / std::max(matchesBySeat[0], 1),
            100.0 * winsBySeat[1] / std::max(matchesBySeat[1], 1), 100.0 * byPile / matches,
            static_cast<double>(plays) / matches);
        // Shows each pairing's line as soon as it is finished, even when the output goes to a pipe
        // or a file.
        std::fflush(stdout);
    }
    for (auto& [level, spent] : costs) {
        if (spent.empty()) continue;
        // Once sorted, quantiles are read by index: with 200 moves the median is entry 100 and the
        // 99th percentile entry 198. Both indexes stay below the size for any non-empty list.
        std::sort(spent.begin(), spent.end());
        std::printf(
            "cost of a move, %-6s: median %8.1f us, 99th %8.1f us, worst %8.1f us (%zu moves)\n",
            std::string(computerLevelName(level)).c_str(), spent[spent.size() / 2],
            spent[spent.size() * 99 / 100], spent.back(), spent.size());
    }
    // Checked last, so the figures are still printed. The exit code 1 stands for an illegal play,
    // and 2 above for an unknown pairing.
    if (illegal) {
        std::fprintf(stderr, "a level made an illegal play\n");
        return 1;
    }
    return 0;
}
