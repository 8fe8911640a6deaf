#pragma once
// Starting the game the way the desktop host does: data folder, assets, Java side, screen,
// renderer and launch. The headless host and the in-process test fixture share it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/automation/Automation.h"

namespace qe {
class Renderer;
}
class AppShell;

namespace host {

struct Options {
    bool headless = false;
    bool automation = false;
    std::optional<uint64_t> seed;
    std::string dataDir;   // empty: $XDG_DATA_HOME/quintara or ~/.local/share/quintara
    std::string assetDir;  // empty: found next to the program
    int screenWidth = 1136, screenHeight = 640;
    std::string deviceLanguage;         // empty: from LANG
    std::string services = "scripted";  // scripted, server (with serverUrl) or embedded
    std::string serverUrl;
    std::string deviceId, playerName;  // empty: the data folder's own
    int requestTimeoutMs = 4000;
    int pictureTimeoutMs = 3000;  // the participants' pictures before a match opens
    int embeddedPort = 7350;      // 0: any free port
    std::string renderer;         // window, offscreen, none; empty: window, or none when headless
};

// Parses "WxH"; false when malformed or out of 64..8192.
bool parseScreen(const std::string& text, int& w, int& h);
std::string defaultDataDir();
// The asset root for a program at `exe`: <dir>/assets of the build tree it sits in, else
// <prefix>/share/quintara of an installation (bin/ or games/ under <prefix>); empty if neither.
std::string findAssetDir(const std::string& exe);
// findAssetDir for this very program (/proc/self/exe), "assets" when nothing is found.
std::string findOwnAssetDir();

class EmbeddedServer;

class Host {
  public:
    Host();
    ~Host();
    // Everything before the launch; false with `error` set when the options cannot work.
    bool configure(const Options& options, std::string& error);
    // Runs the application's launch sequence.
    bool launch();
    qe::AutomationDriver& driver() { return *driver_; }
    qe::Renderer* renderer() const { return renderer_.get(); }
    // Installs a renderer made by the caller (the window host).
    void setRenderer(std::unique_ptr<qe::Renderer> r);
    const Options& options() const { return options_; }

  private:
    Options options_;
    std::unique_ptr<qe::AutomationDriver> driver_;
    std::unique_ptr<qe::Renderer> renderer_;
    std::unique_ptr<AppShell> app_;
    std::unique_ptr<EmbeddedServer> embedded_;
};

}  // namespace host
