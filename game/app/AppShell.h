#pragma once
// The application object: launch sequence, background and foreground.
#include "engine/platform/Application.h"

class AppShell : public qe::Application {
  public:
    AppShell() = default;
    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
