// The real match scene under the offscreen renderer: a dealt offline match with a full hand and
// 60 chips on the board, drawn at 1136x640 (with and without a hand card chosen) and at
// 2272x1280; the update of the frame in which the move timer runs out (the lost-turn notice);
// a `screenshot` of the match.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchGame.h"
#include "apps/host/Host.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/media/Fonts.h"
#include "engine/render/SdlRenderer.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"
#include "game/core/MatchReport.h"
#include "services/scripted/ScriptedJava.h"

namespace {

namespace fs = std::filesystem;

host::Host& game() {
    static host::Host* h = [] {
        host::Host* made = launchBenchGame("quintara-match-draw-bench");
        made->setRenderer(qe::makeOffscreenRenderer(1136, 640));
        return made;
    }();
    return *h;
}

std::string send(const std::string& line) {
    return game().driver().handleLine(line);
}

void advance(double seconds) {
    send(R"({"cmd":"advance","seconds":)" + std::to_string(seconds) + "}");
}

// A seeded match, dealt, with 60 chips of both colours in a pattern that makes no sequence.
KXGameplay* matchWithChips(bool chooseHandCard) {
    const std::string reply = send(R"({"cmd":"debug.startOfflineMatch","seed":5})");
    if (reply.find("\"ok\":true") == std::string::npos) {
        std::fprintf(stderr, "%s\n", reply.c_str());
        return nullptr;
    }
    advance(3);
    KXGameplay* match = KXGameplay::getInstance();
    if (!match) return nullptr;
    placeBenchChips(*match);
    advance(0.5);
    if (chooseHandCard && !match->playerHand.empty()) {
        match->hand_card_selected(match->playerHand.front());
        advance(0.25);
    }
    services::ScriptedJava::getInstance().drainCalls();
    qe::drainLogLines();
    return match;
}

qe::SdlRenderer* offscreen() {
    return dynamic_cast<qe::SdlRenderer*>(game().renderer());
}

void drawFrames(benchmark::State& state, qe::SdlRenderer* r) {
    qe::Scene* scene = qe::Director::getInstance().getRunningScene();
    r->drawFrame(scene);  // textures and text rasters made once
    r->drawFrame(scene);  // pre-scaled copies made on the second frame
    for (auto _ : state) r->drawFrame(scene);
    state.counters["draw_calls"] = double(r->lastFrameStats().drawCalls);
    state.counters["blits"] = double(r->lastFrameStats().blits);
}

void BM_MatchFrameOffscreen(benchmark::State& state) {
    if (!matchWithChips(state.range(0) == 1) || !offscreen()) {
        state.SkipWithError("the match could not start (are the assets built?)");
        return;
    }
    drawFrames(state, offscreen());
}
BENCHMARK(BM_MatchFrameOffscreen)
    ->ArgName("hand_card_chosen")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// Twice the pixels each way: the cost should grow with the pixel count.
void BM_MatchFrameOffscreen2272x1280(benchmark::State& state) {
    if (!matchWithChips(false)) {
        state.SkipWithError("the match could not start (are the assets built?)");
        return;
    }
    game().setRenderer(qe::makeOffscreenRenderer(2272, 1280));
    if (offscreen()) drawFrames(state, offscreen());
    game().setRenderer(qe::makeOffscreenRenderer(1136, 640));
}
BENCHMARK(BM_MatchFrameOffscreen2272x1280)->Unit(benchmark::kMillisecond);

// The update (no drawing) of the one frame in which the 30-second move timer runs out.
void BM_FrameInWhichTheMoveTimerRunsOut(benchmark::State& state) {
    qe::Director& d = qe::Director::getInstance();
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Cold: as for the first lost turn of a process, no text laid out or drawn before.
        if (state.range(0) == 1) qe::installFontRenderer().clearCaches();
        if (!matchWithChips(false)) {
            state.SkipWithError("the match could not start");
            return;
        }
        // Frame by frame until the turn changes; the last frame is the one measured.
        const std::string turn = KXSharedData::getSharedInstance()->currentTurn;
        double spent = 0;
        for (int frame = 0; frame < 40 * 60; ++frame) {
            const auto begin = std::chrono::steady_clock::now();
            d.mainLoop(d.getAnimationInterval());
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            if (KXSharedData::getSharedInstance()->currentTurn != turn) {
                spent = s;
                break;
            }
        }
        state.SetIterationTime(spent);
        worst = std::max(worst, spent);
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_FrameInWhichTheMoveTimerRunsOut)
    ->ArgName("cold_text_caches")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The automation `screenshot` of a match: drawing the frame, reading it and writing the PNG.
void BM_MatchScreenshot(benchmark::State& state) {
    if (!matchWithChips(false)) {
        state.SkipWithError("the match could not start");
        return;
    }
    const std::string path = (fs::temp_directory_path() / "quintara-bench-shot.png").string();
    const std::string line = R"({"cmd":"screenshot","path":")" + path + "\"}";
    send(line);
    for (auto _ : state)
        if (send(line).find("\"ok\":true") == std::string::npos)
            state.SkipWithError("the screenshot failed");
    state.counters["png_bytes"] = double(fs::file_size(path));
    if (!std::getenv("QUINTARA_BENCH_KEEP_SHOT")) fs::remove(path);
}
BENCHMARK(BM_MatchScreenshot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
