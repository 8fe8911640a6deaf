// Frame cost of the desktop window during the two busiest moments of a match: the deal flight
// (the board's cards and the hands flying in) and the winning animation (flying seat, pulsing
// chips, two particle systems, the pop-up). Needs a display (DISPLAY set, for example under
// Xvfb); skipped otherwise. Reports real milliseconds per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchGame.h"
#include "apps/host/Host.h"
#include "engine/base/Log.h"
#include "engine/platform/Window.h"
#include "game/core/KXGameplay.h"
#include "game/core/MatchReport.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kDealFrames = 150;  // the 2.5 s of the deal flight
constexpr int kWinFrames = 240;   // the 4 s of the flight, the chips and the particles

struct WindowGame {
    std::unique_ptr<qe::WindowHost> window;
    std::unique_ptr<host::Host> game;
};

WindowGame* windowGame() {
    static WindowGame* made = [] {
        auto* g = new WindowGame();
        if (!std::getenv("DISPLAY")) return g;
        qe::setLogToStderr(false);
        const auto dir = std::filesystem::temp_directory_path() / "quintara-window-bench";
        std::filesystem::remove_all(dir);
        qe::WindowOptions wo;
        wo.vsync = false;  // the cost of a frame, not the wait for the display
        g->window = std::make_unique<qe::WindowHost>(wo);
        if (!g->window->isOpen()) {
            g->window.reset();
            return g;
        }
        host::Options options;
        options.dataDir = dir.string();
        options.assetDir = QUINTARA_ASSETS;
        options.automation = true;
        options.renderer = "window";
        g->game = std::make_unique<host::Host>();
        std::string error;
        if (!g->game->configure(options, error) || !g->game->launch()) {
            std::fprintf(stderr, "launch failed: %s\n", error.c_str());
            g->game.reset();
            return g;
        }
        registerMatchAutomation(g->game->driver());
        return g;
    }();
    return made;
}

// Runs `frames` window frames; returns their real cost in seconds.
double runFrames(qe::WindowHost& window, int frames) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        window.pumpEvents();
        window.frame(kFrame);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool startMatch(WindowGame& g, benchmark::State& state) {
    const std::string reply =
        g.game->driver().handleLine(R"({"cmd":"debug.startOfflineMatch","seed":5})");
    if (reply.find("\"ok\":true") == std::string::npos) {
        state.SkipWithError("the match could not start");
        return false;
    }
    return true;
}

WindowGame* ready(benchmark::State& state) {
    WindowGame* g = windowGame();
    if (!g->window || !g->game) {
        state.SkipWithError("no display (set DISPLAY, for example under Xvfb)");
        return nullptr;
    }
    return g;
}

// One window frame an iteration; reports the share of frames neither drawn nor presented.
void timeFramesCountingSkips(WindowGame& g, benchmark::State& state) {
    qe::SdlRenderer* r = g.window->renderer();
    const uint64_t skippedBefore = r->skippedFrames();
    int frames = 0;
    for (auto _ : state) {
        g.window->pumpEvents();
        g.window->frame(kFrame);
        ++frames;
    }
    state.counters["skipped_share"] = double(r->skippedFrames() - skippedBefore) / frames;
}

// The main menu with no input, frame after frame (run first: the game opens on the menu).
void BM_WindowFrameOfTheIdleMainMenu(benchmark::State& state) {
    WindowGame* g = ready(state);
    if (!g) return;
    runFrames(*g->window, 240);  // the opening animations
    timeFramesCountingSkips(*g, state);
}
BENCHMARK(BM_WindowFrameOfTheIdleMainMenu)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_WindowFrameDuringTheDeal(benchmark::State& state) {
    WindowGame* g = ready(state);
    if (!g) return;
    double spent = 0;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!startMatch(*g, state)) return;
        state.ResumeTiming();
        spent += runFrames(*g->window, kDealFrames);
        frames += kDealFrames;
    }
    state.counters["ms_per_frame"] = 1000 * spent / frames;
}
BENCHMARK(BM_WindowFrameDuringTheDeal)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_WindowFrameDuringTheWinningAnimation(benchmark::State& state) {
    WindowGame* g = ready(state);
    if (!g) return;
    double spent = 0;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!startMatch(*g, state)) return;
        runFrames(*g->window, kDealFrames);
        KXGameplay* match = KXGameplay::getInstance();
        match->sequenceCount.byChip[1] = 2;
        while (!match->fullCardDeck.empty()) match->fullCardDeck.takeAt(0);
        state.ResumeTiming();
        spent += runFrames(*g->window, kWinFrames);
        frames += kWinFrames;
    }
    state.counters["ms_per_frame"] = 1000 * spent / frames;
}
BENCHMARK(BM_WindowFrameDuringTheWinningAnimation)->Unit(benchmark::kMillisecond)->Iterations(4);

// A still match with a full hand and 60 chips. skip 0: every frame drawn and presented (as
// before frames were skipped); skip 1: as the window runs, a still frame costs the update and
// the frame's signature only.
void BM_WindowFrameOfAStillMatch(benchmark::State& state) {
    WindowGame* g = ready(state);
    if (!g) return;
    if (!startMatch(*g, state)) return;
    runFrames(*g->window, kDealFrames + 30);
    placeBenchChips(*KXGameplay::getInstance());
    runFrames(*g->window, 30);
    qe::SdlRenderer* r = g->window->renderer();
    r->setSkipUnchangedFrames(state.range(0) == 1);
    timeFramesCountingSkips(*g, state);
    r->setSkipUnchangedFrames(true);
}
BENCHMARK(BM_WindowFrameOfAStillMatch)
    ->ArgName("skip")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
