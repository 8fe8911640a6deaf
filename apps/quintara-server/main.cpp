// quintara-server: reads the command line and the settings, opens the storage, and serves
// the HTTP and WebSocket API on one port until SIGTERM or SIGINT. It prints
// "listening on HOST:PORT" to stderr (the chosen port when --listen asks for port 0).
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fanout/redis/RedisFanout.h"
#include "front/Server.h"
#include "front/StorageWorkers.h"

namespace {

// An empty variable counts as unset. With XDG_DATA_HOME unset and HOME=/home/user the result is
// "sqlite:/home/user/.local/share/quintara-server/quintara.db"; with neither, the path is relative
// to the working directory.
std::string defaultDatabase() {
    std::filesystem::path dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        dir = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = std::filesystem::path(home) / ".local" / "share";
    else
        dir = ".";
    return "sqlite:" + (dir / "quintara-server" / "quintara.db").string();
}

}  // namespace

// Sets up in order of dependence: settings, fanout, card layout, storage, domain, server, workers.
// A setup step that fails prints its reason and returns 2; a run that was stopped returns 0.
int main(int argc, char** argv) {
    using namespace quintara::server;
    // SIGTERM and SIGINT are waited for on one thread, which asks the loop to stop; they are
    // blocked before any other thread (the Redis reader) starts, so none of them takes it.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // Threads inherit this mask, and sigwait() in the waiter below needs both signals blocked to
    // collect them.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    CLI::App app{
        "Quintara's backend and real-time service: HTTP with JSON under /v1 and a "
        "WebSocket per device, on one port."};
    std::string listen = "127.0.0.1:7350", db = defaultDatabase(), redis, settingsFile, cards,
                portFile;
    bool print = false, version = false;
    app.add_option("--listen", listen, "Address and port to serve on (port 0: any free port)")
        ->capture_default_str();
    app.add_option("--db", db,
                   "sqlite:PATH (default in $XDG_DATA_HOME/quintara-server) or postgresql://...")
        ->capture_default_str();
    app.add_option("--redis", redis,
                   "redis://HOST:PORT to fan pushes out between server processes");
    app.add_option("--settings", settingsFile,
                   "JSON file of deployment settings (see --print-settings)");
    app.add_option(
        "--cards", cards,
        "A card.plist of a custom board layout and draw pile; default: the board the game ships");
    app.add_option("--port-file", portFile, "Write the chosen port to this file once listening");
    app.add_flag("--print-settings", print, "Print every setting with its value and exit");
    app.add_flag("--version", version, "Print the version and exit");
    std::string keys = "Settings keys:\n";
    // The help text is built from the same key table the program exposes, so a new setting shows
    // up there without a change here.
    for (const SettingKey& k : settingKeys())
        keys += "  " + std::string(k.key) + ": " + std::string(k.meaning) + "\n";
    app.footer(keys);
    // The macro returns from main by itself on --help or a bad command line, with the exit code
    // CLI11 chooses.
    CLI11_PARSE(app, argc, argv);

    if (version) {
        std::printf("quintara-server %s\n", QUINTARA_VERSION);
        return 0;
    }
    Settings settings;
    if (!settingsFile.empty()) {
        auto loaded = loadSettingsFile(settingsFile);
        if (!loaded) {
            std::fprintf(stderr, "%s\n", loaded.fault().message.c_str());
            return 2;
        }
        settings = loaded.value();
    }
    // Comes after the settings file is loaded, so the values printed are those in force with that
    // file, and before any database or Redis connection is opened.
    if (print) {
        std::fputs(printSettings(settings).c_str(), stdout);
        return 0;
    }
    std::unique_ptr<RedisFanout> redisFanout;
    if (!redis.empty()) {
        auto connected = RedisFanout::connect(redis);
        if (!connected) {
            std::fprintf(stderr, "%s\n", connected.fault().message.c_str());
            return 2;
        }
        redisFanout = std::move(connected.value());
    }
    CardLayout layout = CardLayout::shipped();
    if (!cards.empty()) {
        auto read = CardLayout::fromPlistFile(cards);
        if (!read) {
            std::fprintf(stderr, "%s\n", read.fault().message.c_str());
            return 2;
        }
        layout = std::move(read.value());
    }
    // rfind with position 0 is a prefix test, and substr(7) drops "sqlite:". The error code
    // overload does not throw, so a bare file name, whose parent path is empty, does not end the
    // run here.
    if (db.rfind("sqlite:", 0) == 0) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(db.substr(7)).parent_path(), ec);
    }
    auto storage = openStorage(db);
    if (!storage) {
        std::fprintf(stderr, "%s\n", storage.fault().message.c_str());
        return 2;
    }
    // A descriptor per connection: the soft limit is raised (within the hard one) to what
    // maxConnections asks.
    rlimit files{};
    // With maxConnections 10000, wanted is 10256: a hard limit of 4096 caps the new soft limit at
    // 4096 and brings the warning below, while one of 20000 allows all 10256. An unlimited soft
    // limit needs no change.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        const rlim_t wanted = static_cast<rlim_t>(settings.maxConnections) + 256;
        const rlim_t most = files.rlim_max == RLIM_INFINITY ? wanted : files.rlim_max;
        if (files.rlim_cur < std::min(wanted, most)) {
            files.rlim_cur = std::min(wanted, most);
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        // Compares with maxConnections itself, without the extra 256, and only warns: the server
        // still starts.
        if (files.rlim_cur < static_cast<rlim_t>(settings.maxConnections))
            std::fprintf(stderr, "the file limit %lu holds fewer than maxConnections %lld\n",
                         static_cast<unsigned long>(files.rlim_cur),
                         static_cast<long long>(settings.maxConnections));
    }
    // The last colon splits the address, so a host that itself contains colons keeps them:
    // "[::1]:7350" gives "[::1]" and 7350.
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos) {
        std::fprintf(stderr, "--listen takes HOST:PORT\n");
        return 2;
    }
    const std::string host = listen.substr(0, colon);
    const int port = std::atoi(listen.c_str() + colon + 1);

    LocalFanout localFanout;
    // The cast gives both branches the common base type, which the conditional needs to yield a
    // reference. Without --redis, pushes go through localFanout.
    Fanout& fanout = redisFanout ? static_cast<Fanout&>(*redisFanout) : localFanout;
    Context ctx{*storage.value(), fanout, settings, layout,
                [] { return static_cast<std::int64_t>(std::time(nullptr)); }};
    Domain domain(ctx);
    try {
        // A constructor that throws, as when the address cannot be bound, lands in the catch below
        // and becomes exit code 2.
        Server server(domain, host, static_cast<unsigned short>(port));
        // Everything that touches the database runs on the storage workers, each with its
        // own connection: one for SQLite (one writer), a few for PostgreSQL.
        const bool sqlite = db.rfind("sqlite:", 0) == 0;
        // SQLite gets one worker; otherwise storageConnections is held to 1..64, so 0 gives 1 and
        // 200 gives 64. Work handed back is posted to the server's loop rather than run on the
        // worker's thread.
        auto workers = StorageWorkers::start(
            [&db] { return openStorage(db); },
            sqlite ? 1
                   : static_cast<int>(std::clamp<std::int64_t>(settings.storageConnections, 1, 64)),
            ctx, [&server](std::function<void()> work) { server.post(std::move(work)); });
        if (!workers) {
            std::fprintf(stderr, "%s\n", workers.fault().message.c_str());
            return 2;
        }
        // Both links are set before run(), so the loop never serves a request without its workers.
        ctx.background = workers.value().get();
        server.useWorkers(*workers.value());
        if (redisFanout)
            redisFanout->start(
                [&server](std::function<void()> work) { server.post(std::move(work)); });
        std::fprintf(stderr, "listening on %s:%u\n", host.c_str(), server.port());
        // The temporary stream is closed at the end of its statement, before the rename, so a
        // script polling for portFile finds it either absent or complete, not half written.
        if (!portFile.empty()) {
            const std::string tmp = portFile + ".tmp";
            std::ofstream(tmp) << server.port() << "\n";
            std::filesystem::rename(tmp, portFile);
        }
        // sigwait() holds this thread while run() holds the main one; the first SIGTERM or SIGINT
        // makes it call stop(), which lets run() return.
        std::thread waiter([&] {
            int sig = 0;
            sigwait(&set, &sig);
            std::fprintf(stderr, "stopping on signal %d\n", sig);
            server.stop();
        });
        server.run();
        // The workers finish while the server is still alive, since their results are posted to
        // it; only then is the context's pointer to them cleared.
        workers.value()->finish();
        ctx.background = nullptr;
        // The Redis callback holds a reference to server, so it is stopped before server goes out
        // of scope.
        if (redisFanout) redisFanout->stop();
        // If run() returned without a signal, the waiter is still in sigwait() and join() would
        // block forever. SIGTERM is blocked in that thread, so it wakes the wait instead of
        // killing the process.
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot serve on %s: %s\n", listen.c_str(), e.what());
        return 2;
    }
    std::fprintf(stderr, "stopped\n");
    return 0;
}
