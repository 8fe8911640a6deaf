// quintara: the game in a desktop window, or headless under automation.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <string>

#include "apps/host/Host.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/media/Audio.h"
#include "engine/media/SdlAudio.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"
#include "engine/render/SdlRenderer.h"

namespace {

// One line of input without its newline; false at the end of input. Bytes past `limit` are
// read and dropped, and `tooLong` says so.
bool readLine(std::istream& in, std::string& line, size_t limit, bool& tooLong) {
    line.clear();
    tooLong = false;
    // Reading the buffer directly gives each byte as an int, which keeps the byte 0xFF apart from
    // the end of input. The flags of the stream are not touched.
    std::streambuf* sb = in.rdbuf();
    for (;;) {
        int c = sb->sbumpc();
        // A last line without a newline still counts, and the next call then returns false. With a
        // limit of 4, "abcdef" leaves "abcd" in line and sets tooLong, so the caller can answer it
        // with an error.
        if (c == std::char_traits<char>::eof()) return !line.empty() || tooLong;
        if (c == '\n') return true;
        if (line.size() < limit)
            line.push_back(static_cast<char>(c));
        else
            tooLong = true;
    }
}

// Answers standard input line by line until a quit is requested, the input ends or the game asks
// to end. The quit flag is tested before the next read, so after a quit command the loop does not
// block waiting for another line.
int runAutomation(host::Host& h) {
    std::string line;
    bool tooLong = false;
    const size_t limit = qe::AutomationDriver::kMaxLineBytes;
    while (!h.driver().quitRequested() && readLine(std::cin, line, limit, tooLong)) {
        // Every line gets one reply, a blank one too (an error).
        std::string reply = tooLong ? qe::AutomationDriver::errorReply(
                                          "the line is longer than " + std::to_string(limit) +
                                          " bytes; it was not read as a command")
                                    : h.driver().handleLine(line);
        std::fwrite(reply.data(), 1, reply.size(), stdout);
        std::fputc('\n', stdout);
        // Standard output is usually a pipe here and would be buffered; without the flush, a
        // program that waits for the reply before sending its next command would hang.
        std::fflush(stdout);
        // The back key on the main menu ends the application.
        if (qe::Director::getInstance().isEndRequested()) break;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Quintara: five in a row with cards and chips"};
    app.set_version_flag("--version", std::string("quintara ") + QUINTARA_VERSION,
                         "Print the version and exit");
    host::Options o;
    std::string screen = "1136x640";
    // Parsed into a plain variable and copied to the optional below only when the option was
    // given.
    uint64_t seed = 0;
    app.add_flag("--headless", o.headless, "Run without a window");
    app.add_flag("--automation", o.automation,
                 "Take JSON commands on standard input (needs --headless)");
    auto* seedOpt = app.add_option("--seed", seed, "Seed the random source: same seed, same deals");
    app.add_option("--data-dir", o.dataDir, "Writable folder for settings, counters and pictures");
    app.add_option("--assets", o.assetDir,
                   "Folder of the generated assets (default: found from the program's place)");
    app.add_option("--screen", screen, "Screen size in pixels, WxH");
    app.add_option("--device-language", o.deviceLanguage, "Language the device reports (en, ar)");
    // Options starts with "scripted". Emptying it lets the code after parsing tell an option left
    // out from one given as scripted.
    o.services.clear();
    app.add_option("--services", o.services,
                   "Java side: scripted (recorded, for tests; the default with --automation), "
                   "server (the Quintara server at --server) or embedded (a server inside the "
                   "game, the default in a window)")
        ->check(CLI::IsMember({"scripted", "embedded", "server"}));
    app.add_option("--server", o.serverUrl, "Address of the Quintara server, http://HOST:PORT");
    app.add_option("--device-id", o.deviceId,
                   "Device identity to sign in with (default: the data folder's own)");
    app.add_option("--name", o.playerName, "Display name to sign in with");
    app.add_option("--embedded-port", o.embeddedPort,
                   "Port the embedded server tries first (default 7350; 0: any free port)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--request-timeout", o.requestTimeoutMs,
                   "Milliseconds a request to the server may take (default 4000)")
        ->check(CLI::Range(100, 60000));
    app.add_option("--picture-timeout", o.pictureTimeoutMs,
                   "Milliseconds the participants' pictures may take to arrive before a match "
                   "opens (default 3000; 0: not fetched)")
        ->check(CLI::Range(0, 60000));
    app.add_option("--renderer", o.renderer, "window, offscreen or none")
        ->check(CLI::IsMember({"window", "offscreen", "none"}));
    CLI11_PARSE(app, argc, argv);

    // count() tells whether the option was present, so --seed 0 is a real seed and not the same as
    // no seed.
    if (seedOpt->count()) o.seed = seed;
    // An address given with --server selects the server service by itself. Without one, a headless
    // run gets scripted and a window gets embedded. An explicit --services is kept as it is.
    if (o.services.empty())
        o.services = o.serverUrl.empty() ? (o.headless ? "scripted" : "embedded") : "server";
    if (!host::parseScreen(screen, o.screenWidth, o.screenHeight)) {
        std::fprintf(
            stderr,
            "quintara: --screen wants WxH with each side from 64 to 8192, for example 1136x640\n");
        return 2;
    }
    // Checked before the Host exists, so a wrong combination ends with 2 before any folder is
    // created or server started.
    if (o.automation && !o.headless) {
        std::fprintf(stderr, "quintara: --automation runs headless; add --headless\n");
        return 2;
    }
    // The default has to be filled in first: the check below then refuses only a window that was
    // asked for explicitly.
    if (o.renderer.empty()) o.renderer = o.headless ? "none" : "window";
    if (o.headless && o.renderer == "window") {
        std::fprintf(stderr,
                     "quintara: --headless draws no window; use --renderer offscreen or none\n");
        return 2;
    }

    // The Host lives until main returns, so it outlasts the window loop and the automation loop
    // that use it.
    host::Host h;
    std::string error;
    // configure() also sets the frame size and the fonts, so it must come before either way of
    // launching.
    if (!h.configure(o, error)) {
        std::fprintf(stderr, "quintara: %s\n", error.c_str());
        return 2;
    }

    if (o.renderer == "window") {
        // Sound is optional: when no backend opens, the game goes on without installing one.
        if (auto audio = qe::SdlAudioBackend::open())
            qe::AudioEngine::getInstance().setBackend(std::move(audio));
        qe::setOpenURLEnabled(true);
        qe::WindowOptions wo;
        wo.width = o.screenWidth;
        wo.height = o.screenHeight;
        wo.title = "Quintara";
        // The launch is handed to the window loop as a callback instead of being called here. A
        // result other than 0 is reported as a missing window and becomes the exit code.
        int rc = qe::runWindowLoop(wo, [&h] { h.launch(); });
        if (rc != 0)
            std::fprintf(
                stderr,
                "quintara: no window could be opened (is there a display?). Run headless instead:\n"
                "  %s --headless --automation\n",
                argv[0]);
        return rc;
    }
    // Installed before launch(), which already runs the first frame.
    if (o.renderer == "offscreen")
        h.setRenderer(qe::makeOffscreenRenderer(o.screenWidth, o.screenHeight));
    // A failed launch exits with 1, while options that cannot work exit with 2.
    if (!h.launch()) return 1;
    if (o.automation) return runAutomation(h);
    // Headless without automation: run the frame loop on the virtual clock until input ends.
    qe::log("Running headless; send JSON commands with --automation to drive the game");
    return runAutomation(h);
}
