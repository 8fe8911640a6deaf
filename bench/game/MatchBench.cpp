// Whole seeded offline matches under automation with no renderer: the player taps the first
// legal card, the computer answers, until the match ends. Reports virtual seconds of play per
// real second.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "BenchGame.h"
#include "apps/host/Host.h"
#include "core/rules/rules.h"
#include "engine/base/Log.h"
#include "game/core/MatchReport.h"
#include "services/scripted/ScriptedJava.h"

namespace {

namespace rules = quintara::rules;

// The host is launched on the first call and kept for the whole process, so every match runs in
// the same game.
host::Host& game() {
    static host::Host* h = launchBenchGame("quintara-match-bench");
    return *h;
}

// Parse copies strings into the document, so the reply stays valid after the text from handleLine
// is gone.
rapidjson::Document send(const std::string& line) {
    rapidjson::Document reply;
    reply.Parse(game().driver().handleLine(line).c_str());
    return reply;
}

// Returns the clock reading from the reply, not the step taken; playMatch subtracts two readings
// to get a duration.
double advance(double seconds) {
    return send(R"({"cmd":"advance","seconds":)" + std::to_string(seconds) + "}")["time"]
        .GetDouble();
}

void tap(int tag) {
    send(R"({"cmd":"tap","class":"Card","tag":)" + std::to_string(tag) + "}");
}

// Plays one match; returns the virtual seconds it took, or a negative number when it did not end.
double playMatch(std::uint64_t seed, int& moves) {
    if (!send(R"({"cmd":"debug.startOfflineMatch","seed":)" + std::to_string(seed) + "}")["ok"]
             .GetBool())
        return -1;
    // The clock starts after these opening 2.5 s, so they are not part of the returned time.
    const double start = advance(2.5);
    double now = start;
    // Each pass is one wait or one player turn; the cap makes a match that never reaches gameOver
    // return -1 instead of looping forever.
    for (int step = 0; step < 400; ++step) {
        rapidjson::Document report = send(R"({"cmd":"match"})");
        if (report["gameOver"].GetBool()) return now - start;
        if (std::string(report["currentTurn"].GetString()) != "P1") {
            now = advance(1);
            continue;
        }
        std::vector<std::string> names;
        for (auto& cell : report["board"].GetArray()) names.emplace_back(cell["card"].GetString());
        rules::BoardState board = *rules::BoardState::fromNames(names);
        int index = 0;
        // Cells are matched to coordinates by their position in the report, so names and chips
        // must be read in the same order.
        for (auto& cell : report["board"].GetArray()) {
            const rules::Coord at = rules::coordOfIndex(index++);
            if (cell["hasChip"].GetBool()) board.placeChip(at.x, at.y, cell["chipOwner"].GetInt());
            board.at(at.x, at.y).inSequence = cell["isInSequence"].GetBool();
        }
        bool played = false;
        const auto& hand = report["hand"];
        // Takes the first hand card with a target and its lowest-indexed cell; `played` ends both
        // loops, so one turn sends one pair of taps.
        for (rapidjson::SizeType k = 0; k < hand.Size() && !played; ++k) {
            const rules::CellSet targets = rules::legalTargets(
                board, rules::makeHandCard(rules::parseCardName(hand[k].GetString()), 0), 1);
            for (int i = 0; i < rules::kCellCount && !played; ++i) {
                if (!targets.test(static_cast<size_t>(i))) continue;
                const rules::Coord at = rules::coordOfIndex(i);
                // The card is tapped before the cell, since the board tap needs a chosen card to
                // play.
                tap(rules::handNodeTag(static_cast<int>(k)));
                tap(rules::boardNodeTag(at.x, at.y));
                played = true;
                ++moves;
            }
        }
        // With no playable card, 30 s lets the move timer run out.
        now = advance(played ? 3.6 : 30);
    }
    return -1;
}

void BM_WholeOfflineMatch(benchmark::State& state) {
    // Launches the game before the timed loop, keeping startup out of the figures.
    game();
    double virtualSeconds = 0, realSeconds = 0;
    int moves = 0, matches = 0;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        // Seeds run from 1 to 8 over the eight iterations, so each run asks for the same matches.
        const double played = playMatch(seed++, moves);
        realSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (played < 0) {
            state.SkipWithError("a match did not start or did not end (are the assets built?)");
            break;
        }
        virtualSeconds += played;
        ++matches;
        services::ScriptedJava::getInstance().drainCalls();
        qe::drainLogLines();
    }
    // For example, 300 virtual seconds played in 0.5 real seconds give 600.
    state.counters["virtual_s_per_real_s"] = virtualSeconds / realSeconds;
    state.counters["virtual_s_per_match"] = matches ? virtualSeconds / matches : 0;
    state.counters["player_moves_per_match"] = matches ? static_cast<double>(moves) / matches : 0;
}
BENCHMARK(BM_WholeOfflineMatch)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
