#pragma once
// Runs the real `quintara --headless --automation` as a child process and talks to it one
// JSON line at a time: for tests that need a fresh process (first launch, a second launch).
#include <rapidjson/document.h>

#include <string>
#include <vector>

class GameProcess {
  public:
    explicit GameProcess(const std::vector<std::string>& extraArgs);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;
    bool running() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // Sends one line and parses the reply; an empty document when the process died.
    rapidjson::Document send(const std::string& line);
    // Closes standard input and returns the exit status.
    int finish();

  private:
    int pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffered_;
};

std::string gameBinary();
std::string gameAssets();
std::string freshDataDir(const std::string& name);
