/*
 * Gives each engine test a director reset to a known state, with an empty running scene. The
 * 960x640 frame is exactly twice the 480x320 design size, so NO_BORDER crops nothing.
 */
#pragma once
// Runs a fresh scene for each test and clears it afterwards.
#include <gtest/gtest.h>

#include "engine/automation/Automation.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& d = qe::Director::getInstance();
        d.reset();
        d.setFrameSize(960, 640);
        d.setDesignResolutionSize(480, 320, qe::ResolutionPolicy::NO_BORDER);
        scene = qe::Scene::create();
        d.runWithScene(scene);
        // A pass with no elapsed time, made before the test adds its nodes.
        d.mainLoop(0);
    }
    void TearDown() override { qe::Director::getInstance().reset(); }
    static void frames(long n) { qe::AutomationDriver::advanceFrames(n); }
    qe::Scene* scene = nullptr;
};
