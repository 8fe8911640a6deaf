/*
 * Prepares the process for the game and launches it, with or without a window. configure() checks
 * the options, then sets up the data folder, the assets, the stored values, the fonts, the Java
 * side and the screen; launch() relies on all of that. An embedded server is started before the
 * Java side is installed, because the client needs its address. The destructor goes the other way,
 * client first and server after it. The path helpers above the class fill in folders the options
 * leave empty.
 */
#include "apps/host/Host.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "apps/host/EmbeddedServer.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/media/Fonts.h"
#include "engine/platform/Platform.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/widgets/EditBox.h"
#include "game/app/AppShell.h"
#include "game/app/AutomationHooks.h"
#include "game/gestures/TGestureRecognizer.h"
#include "services/scripted/ScriptedJava.h"
#include "services/server/ServerJava.h"

namespace host {
namespace fs = std::filesystem;

// For "1136x640" the first strtol must stop exactly at the 'x' and the second at the end of the
// text, so "12ax640" and "1136x640px" are refused. The range is checked on the long values, before
// the casts to int could cut them. w and h are written only on success.
bool parseScreen(const std::string& text, int& w, int& h) {
    size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    char* end = nullptr;
    long a = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + x) return false;
    long b = std::strtol(text.c_str() + x + 1, &end, 10);
    if (*end != '\0') return false;
    if (a < 64 || a > 8192 || b < 64 || b > 8192) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/quintara";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/quintara";
    return "./quintara-data";
}

// Climbs from the program's folder towards the root, which is not itself searched, and takes the
// first folder holding res/en.json. For /usr/games/quintara it tries /usr/games, then /usr, and
// finds /usr/share/quintara. A bare program name has an empty parent path, so nothing is searched.
std::string findAssetDir(const std::string& exe) {
    std::error_code ec;
    // Build tree: build/<preset>/apps/quintara/quintara -> build/<preset>/assets.
    // Installed: <prefix>/games/quintara or <prefix>/bin/quintara -> <prefix>/share/quintara.
    for (fs::path dir = fs::path(exe).parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
        if (fs::exists(dir / "assets" / "res" / "en.json", ec)) return (dir / "assets").string();
        if (fs::exists(dir / "share" / "quintara" / "res" / "en.json", ec))
            return (dir / "share" / "quintara").string();
    }
    return {};
}

std::string findOwnAssetDir() {
    std::error_code ec;
    // canonical() resolves links, so a program started through a symlink looks beside the real
    // binary.
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    std::string dir = ec ? std::string() : findAssetDir(exe.string());
    return dir.empty() ? "assets" : dir;
}

Host::Host() : driver_(std::make_unique<qe::AutomationDriver>()) {}
Host::~Host() {
    // The Director lets go of the renderer before the member that owns it is destroyed. The client
    // is shut down before the embedded server it talks to.
    qe::Director::getInstance().setRenderer(nullptr);
    if (options_.services != "scripted") services::ServerJava::getInstance().shutdown();
    embedded_.reset();
}

void Host::setRenderer(std::unique_ptr<qe::Renderer> r) {
    renderer_ = std::move(r);
    // The driver gets a plain pointer; renderer_ keeps the ownership.
    driver_->setRenderer(renderer_.get());
}

bool Host::configure(const Options& options, std::string& error) {
    options_ = options;
    if (options_.services == "server" && options_.serverUrl.empty()) {
        error = "--services server needs --server URL, for example http://127.0.0.1:7350";
        return false;
    }
    if (options_.services != "scripted" && options_.services != "server" &&
        options_.services != "embedded") {
        error = "--services is scripted, server or embedded";
        return false;
    }
    std::string data = options_.dataDir.empty() ? defaultDataDir() : options_.dataDir;
    if (!qe::FileUtils::createDirectories(data)) {
        error = "cannot create the data folder " + data;
        return false;
    }
    // Creating the folder proves nothing when it already exists, perhaps read-only, so write
    // access is asked for separately.
    if (::access(data.c_str(), W_OK) != 0) {
        error = "the data folder " + data + " is not writable";
        return false;
    }
    auto& files = qe::FileUtils::getInstance();
    files.setWritablePath(data);
    files.setAssetRoot(options_.assetDir.empty() ? findOwnAssetDir() : options_.assetDir);
    if (!files.isFileExist("res/en.json"))
        qe::log("Assets not found under %s; pictures and texts will be missing",
                files.getAssetRoot().c_str());
    qe::KeyValueStore::getInstance().open(data);

    if (options_.seed) qe::seedRandom(*options_.seed);
    if (!options_.deviceLanguage.empty()) qe::setDeviceLanguage(options_.deviceLanguage);

    // Text is measured (and drawn) by the same fonts in every mode, so layouts never differ.
    qe::installFontRenderer();
    driver_->setTypeHandler(
        [](const std::string& text) { return qe::EditBox::typeIntoFocused(text); });

    if (options_.services == "scripted") {
        services::ScriptedJava::getInstance().install();
        services::ScriptedJava::getInstance().registerAutomation(*driver_);
    } else {
        std::string url = options_.serverUrl;
        if (options_.services == "embedded") {
            embedded_ = std::make_unique<EmbeddedServer>();
            // Looking up card.plist depends on the asset root set above. A failed start leaves its
            // reason in `error`.
            if (!embedded_->start(data, files.fullPathForFilename("card.plist"),
                                  static_cast<unsigned short>(options_.embeddedPort), error))
                return false;
            // The port can differ from embeddedPort when that one was taken, so the address comes
            // from the running server.
            url = embedded_->url();
        }
        services::ServerJavaOptions so;
        so.url = url;
        so.dataDir = data;
        so.deviceId = options_.deviceId;
        so.name = options_.playerName;
        so.requestTimeoutMs = options_.requestTimeoutMs;
        so.pictureTimeoutMs = options_.pictureTimeoutMs;
        so.desktopHelpers = !options_.headless;
        auto& java = services::ServerJava::getInstance();
        if (!java.install(so, error)) return false;
        java.registerAutomation(*driver_);
    }
    registerGameAutomation(*driver_);

    // Headless time is virtual: gestures measure it on the frame clock too.
    if (options_.headless) TGestureRecognizer::useDirectorClock();

    auto& director = qe::Director::getInstance();
    director.setFrameSize(static_cast<float>(options_.screenWidth),
                          static_cast<float>(options_.screenHeight));
    director.setHasView(true);
    return true;
}

bool Host::launch() {
    app_ = std::make_unique<AppShell>();
    app_->initGLContextAttrs();
    // A failed launch still runs the one frame below; the caller learns of the failure from the
    // result.
    bool ok = app_->applicationDidFinishLaunching();
    // The first frame puts the first scene on show.
    qe::Director::getInstance().mainLoop(0);
    return ok;
}

}  // namespace host
