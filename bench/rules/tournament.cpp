// The levels of the computer against each other on the pure rules: seeded matches, the
// seats swapping the first move every match, with win rates and their 95% (Wilson)
// intervals, and the cost of one move per level (median and worst, on this core).
// Usage: tournament [--matches N] [--seed S] [--pairs medium-easy,hard-medium,hard-easy]
//                   [--deals D --candidates K --plies P]  (the Hard level's budget)
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/rules/level_match.h"

namespace {

using namespace quintara::rules;
using Clock = std::chrono::steady_clock;

struct Interval {
    double low, high;
};

Interval wilson(int successes, int trials) {
    if (trials == 0) return {0, 0};
    const double z = 1.96;
    const double n = trials;
    const double p = successes / n;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
    return {centre - half, centre + half};
}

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
    app.add_option("--seed", seed, "first seed; match i uses seed + i");
    app.add_option("--pairs", pairs, "pairings as level-level, comma separated");
    SearchBudget budget;
    app.add_option("--deals", budget.deals, "Hard: deals of the hidden cards")
        ->check(CLI::Range(1, 256));
    app.add_option("--candidates", budget.candidates, "Hard: plays searched")
        ->check(CLI::Range(1, 64));
    app.add_option("--plies", budget.plies, "Hard: plays simulated after each")
        ->check(CLI::Range(0, 200));
    bool noReach = false;
    app.add_flag("--no-reach", noReach, "Hard: count chips only, as Medium does");
    HardJudgement leaf;
    app.add_option("--leaf-windows", leaf.window, "Hard: worth of a window with 0..4 chips");
    app.add_option("--leaf-sequence", leaf.sequence, "Hard: worth of a sequence");
    app.add_option("--leaf-result", leaf.result, "Hard: worth of the match's result");
    app.add_option("--reach", leaf.reach, "Hard: reach of a cell held, by jack, 2, 1, 0 copies");
    app.add_option("--hard-own", leaf.plays.own, "Hard: its plays' worth of own windows");
    app.add_option("--hard-threat", leaf.plays.threat, "Hard: its plays' worth of blocks");
    app.add_option("--hard-jacks", leaf.plays.twoEyedJackCost, "Hard: cost of a two-eyed jack");
    CLI11_PARSE(app, argc, argv);
    budget.reach = !noReach;

    const auto names = levelsByName();
    std::map<ComputerLevel, std::vector<double>> costs;  // microseconds per move
    std::stringstream list(pairs);
    std::string pair;
    bool illegal = false;
    while (std::getline(list, pair, ',')) {
        const auto dash = pair.find('-');
        const auto a = names.find(pair.substr(0, dash));
        const auto b = dash == std::string::npos ? names.end() : names.find(pair.substr(dash + 1));
        if (a == names.end() || b == names.end()) {
            std::fprintf(stderr, "unknown pairing \"%s\"\n", pair.c_str());
            return 2;
        }
        int wins = 0, draws = 0, losses = 0, byPile = 0, plays = 0;
        for (int i = 0; i < matches; ++i) {
            const std::uint32_t matchSeed = seed + static_cast<std::uint32_t>(i);
            const bool firstSeatIsA = i % 2 == 0;
            const std::array<ComputerLevel, 2> levels =
                firstSeatIsA ? std::array{a->second, b->second} : std::array{b->second, a->second};
            const SeatChooser level = levelChooser(levels, matchSeed, budget, leaf);
            const SeatChooser timed = [&](int seat, const TableView& view) {
                const auto start = Clock::now();
                auto move = level(seat, view);
                const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
                costs[levels[static_cast<std::size_t>(seat)]].push_back(spent.count());
                return move;
            };
            const LevelMatchResult result = playLevelMatch(matchSeed, timed);
            illegal = illegal || result.illegalPlay;
            plays += result.plays;
            byPile += result.endedByPile;
            const int seatOfA = firstSeatIsA ? 0 : 1;
            if (result.winnerSeat == -1)
                ++draws;
            else if (result.winnerSeat == seatOfA)
                ++wins;
            else
                ++losses;
        }
        const Interval w = wilson(wins, matches);
        const Interval decisive = wilson(wins, wins + losses);
        std::printf(
            "%-12s %5d matches: wins %5d, draws %4d, losses %4d | win rate %5.1f%% [%5.1f, %5.1f] "
            "| of decided %5.1f%% [%5.1f, %5.1f] | ended by the pile %4.1f%%, %.1f plays/match\n",
            pair.c_str(), matches, wins, draws, losses, 100.0 * wins / matches, 100 * w.low,
            100 * w.high, wins + losses ? 100.0 * wins / (wins + losses) : 0.0, 100 * decisive.low,
            100 * decisive.high, 100.0 * byPile / matches, static_cast<double>(plays) / matches);
        std::fflush(stdout);
    }
    for (auto& [level, spent] : costs) {
        if (spent.empty()) continue;
        std::sort(spent.begin(), spent.end());
        std::printf(
            "cost of a move, %-6s: median %8.1f us, 99th %8.1f us, worst %8.1f us (%zu moves)\n",
            std::string(computerLevelName(level)).c_str(), spent[spent.size() / 2],
            spent[spent.size() * 99 / 100], spent.back(), spent.size());
    }
    if (illegal) {
        std::fprintf(stderr, "a level made an illegal play\n");
        return 1;
    }
    return 0;
}
