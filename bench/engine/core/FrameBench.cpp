// One frame of 2,000 nodes with running actions; a headless launch to the main menu.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "GameProcess.h"
#include "engine/actions/Action.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

static void BM_FrameOf2000NodesWithActions(benchmark::State& state) {
    auto& d = qe::Director::getInstance();
    d.reset();
    qe::Scene* scene = qe::Scene::create();
    d.runWithScene(scene);
    for (int i = 0; i < 2000; ++i) {
        qe::Node* n = qe::Node::create();
        n->setPosition(static_cast<float>(i % 480), static_cast<float>(i % 320));
        scene->addChild(n, i % 7);
        n->runAction(qe::RepeatForever::create(qe::Sequence::create(
            qe::MoveBy::create(0.5, {10, 0}), qe::ScaleTo::create(0.25, 1.2f),
            qe::MoveBy::create(0.5, {-10, 0}), qe::ScaleTo::create(0.25, 1.0f))));
        n->schedule([](float) {}, 0.1f, "tick");
    }
    d.mainLoop(1.0 / 60);
    for (auto _ : state) d.mainLoop(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * 2000);
    d.reset();
}
BENCHMARK(BM_FrameOf2000NodesWithActions)->Unit(benchmark::kMicrosecond);

// Shared libraries mapped into a process (its /proc maps, each file once).
static std::size_t librariesLoaded(int pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            files.insert(line.substr(slash));
    }
    return files.size();
}

// A whole process: start, launch sequence, main menu on show, quit. "libraries" counts what
// the process has mapped with the menu on show.
static void BM_HeadlessLaunchToMainMenu(benchmark::State& state) {
    std::string dir = freshDataDir("bench-launch");
    std::size_t libraries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
        GameProcess g({"--data-dir", dir});
        auto tree = g.send(R"({"cmd":"tree"})");
        if (!tree.IsObject() || std::string(tree["scene"].GetString()) != "KXMainMenu")
            state.SkipWithError("the main menu did not come up");
        state.PauseTiming();
        libraries = librariesLoaded(g.pid());
        state.ResumeTiming();
        g.finish();
    }
    state.counters["libraries"] = static_cast<double>(libraries);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HeadlessLaunchToMainMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
