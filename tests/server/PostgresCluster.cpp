/*
 * Runs PostgreSQL's own tools through the shell to build, use and remove one cluster per process.
 * The constructor works in a fixed order (folder, owner, port, initdb, start) and stops at the
 * first failure, leaving the reason in whyNot_. base_ is set last, so a non-empty base_ means the
 * server started; running(), restart() and the destructor depend on that.
 */
#include "PostgresCluster.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quintara::server::test_support {

namespace {

constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

// Binding to port 0 lets the kernel pick an unused port, which getsockname then reads back.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace

PostgresCluster& PostgresCluster::shared() {
    static PostgresCluster cluster;
    return cluster;
}

// The redirection follows the runuser part, so the calling user opens cmd.log, not asUser_. On
// failure the whole command line is returned, ready to go into a reason.
std::string PostgresCluster::run(const std::string& command) const {
    const std::string full = asUser_.empty() ? command : "runuser -u " + asUser_ + " -- " + command;
    return std::system((full + " >" + dir_ + "/cmd.log 2>&1").c_str()) == 0 ? "" : full;
}

PostgresCluster::PostgresCluster() {
    if (!std::filesystem::exists(std::string(kBin) + "/initdb")) {
        whyNot_ = "PostgreSQL 15 is not installed (apt-get install postgresql)";
        return;
    }
    dir_ = (std::filesystem::temp_directory_path() / ("quintara-pg-" + std::to_string(::getpid())))
               .string();
    // initdb refuses a data folder that already has content, so leftovers under a reused process
    // id go first.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (::geteuid() == 0) {
        asUser_ = "postgres";
        std::system(("chown postgres " + dir_).c_str());
    }
    port_ = freePort();
    if (auto failed = run(std::string(kBin) + "/initdb -A trust -U quintara -D " + dir_ + "/data");
        !failed.empty()) {
        whyNot_ = "initdb failed: " + failed;
        return;
    }
    // The socket goes into the cluster's own folder, and fsync is off because the data need not
    // outlive the run.
    const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) +
                                " -k " + dir_ + " -c fsync=off";
    if (auto failed = run(std::string(kBin) + "/pg_ctl -w -D " + dir_ + "/data -l " + dir_ +
                          "/log -o '" + options + "' start");
        !failed.empty()) {
        whyNot_ = "PostgreSQL did not start: " + failed;
        return;
    }
    base_ = "postgresql://quintara@127.0.0.1:" + std::to_string(port_) + "/";
}

PostgresCluster::~PostgresCluster() {
    if (!base_.empty())
        run(std::string(kBin) + "/pg_ctl -w -m immediate -D " + dir_ + "/data stop");
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

// Names count up as t1, t2 and so on; a failure gives an empty string.
std::string PostgresCluster::freshDatabase() {
    const std::string name = "t" + std::to_string(++databases_);
    const std::string failed =
        run("psql -q -d '" + base_ + "postgres' -c 'CREATE DATABASE " + name + "'");
    return failed.empty() ? base_ + name : std::string();
}

bool PostgresCluster::restart() {
    // pg_ctl keeps the options of the last start (postmaster.opts).
    return running() && run(std::string(kBin) + "/pg_ctl -w -m fast -D " + dir_ + "/data -l " +
                            dir_ + "/log restart")
                            .empty();
}

std::optional<std::string> PostgresCluster::query(const std::string& url, const std::string& sql) {
    const std::string command = "psql -qtA -d '" + url + "' -c \"" + sql + "\" 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return std::nullopt;
    std::string text;
    char chunk[256];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, out)) text.append(chunk, n);
    // A failed statement gives nullopt, while one that prints nothing gives an empty string.
    if (::pclose(out) != 0) return std::nullopt;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace quintara::server::test_support
