/*
 * Runs the game's back end inside its own process. start() builds the storage, context, domain,
 * listening server and one database worker in that order, then gives the server's loop a thread.
 * All of it is gathered in a local Parts that moves into parts_ only once the loop has its thread,
 * so a failed first start leaves parts_ null and url() empty. The destructor stops the server,
 * joins the loop and then finishes the workers.
 */
#include "apps/host/EmbeddedServer.h"

#include <ctime>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/base/Log.h"
#include "front/Server.h"
#include "front/StorageWorkers.h"

namespace host {

using namespace quintara::server;

// Members are destroyed in reverse order: workers go before the server, the domain before ctx, and
// storage, from which ctx is built, last.
struct EmbeddedServer::Parts {
    std::unique_ptr<Storage> storage;
    LocalFanout fanout;
    Settings settings;
    CardLayout layout = CardLayout::shipped();
    std::unique_ptr<Context> ctx;
    std::unique_ptr<Domain> domain;
    std::unique_ptr<Server> server;
    std::unique_ptr<StorageWorkers> workers;
    std::thread loop;
};

EmbeddedServer::EmbeddedServer() = default;

EmbeddedServer::~EmbeddedServer() {
    if (!parts_) return;
    if (parts_->server) parts_->server->stop();
    if (parts_->loop.joinable()) parts_->loop.join();
    if (parts_->workers) parts_->workers->finish();
    // The workers are destroyed before the server, domain and context, so the context must not
    // keep their address meanwhile.
    if (parts_->ctx) parts_->ctx->background = nullptr;
}

bool EmbeddedServer::start(const std::string& dataDir, const std::string& cards,
                           unsigned short port, std::string& error) {
    auto p = std::make_unique<Parts>();
    if (!cards.empty()) {
        auto read = CardLayout::fromPlistFile(cards);
        if (read)
            p->layout = std::move(read.value());
        else
            qe::log("Embedded server: %s; using the shipped layout", read.fault().message.c_str());
    }
    const std::string db = "sqlite:" + dataDir + "/server.db";
    auto storage = openStorage(db);  // the domain's own connection
    if (!storage) {
        error = "the embedded server cannot open its database: " + storage.fault().message;
        return false;
    }
    p->storage = std::move(storage.value());
    p->ctx =
        std::make_unique<Context>(Context{*p->storage, p->fanout, p->settings, p->layout, [] {
                                              return static_cast<std::int64_t>(std::time(nullptr));
                                          }});
    p->domain = std::make_unique<Domain>(*p->ctx);
    // Asked for 7350, a failed attempt is retried with 0; asked for 0, the first failure already
    // ends the start.
    for (unsigned short tried : {port, static_cast<unsigned short>(0)}) {
        try {
            p->server = std::make_unique<Server>(*p->domain, "127.0.0.1", tried);
            break;
        } catch (const std::exception& e) {
            if (tried == 0) {
                error = std::string("the embedded server cannot listen: ") + e.what();
                return false;
            }
        }
    }
    // Stays valid when p moves into parts_ below: the pointer changes hands, the Server stays put.
    Server* server = p->server.get();
    // The database is worked on off the event loop, by one writer (SQLite).
    auto workers = StorageWorkers::start(
        [db] { return openStorage(db); }, 1, *p->ctx,
        [server](std::function<void()> work) { server->post(std::move(work)); });
    if (!workers) {
        error = "the embedded server cannot open its database: " + workers.fault().message;
        return false;
    }
    p->workers = std::move(workers.value());
    p->ctx->background = p->workers.get();
    server->useWorkers(*p->workers);
    // Started last, so the loop begins with its workers in place and no early return above leaves
    // a thread to join.
    p->loop = std::thread([server] { server->run(); });
    parts_ = std::move(p);
    std::ofstream(dataDir + "/server-port") << parts_->server->port() << "\n";
    qe::log("Embedded server on %s", url().c_str());
    return true;
}

std::string EmbeddedServer::url() const {
    return parts_ ? "http://127.0.0.1:" + std::to_string(parts_->server->port()) : std::string();
}

}  // namespace host
