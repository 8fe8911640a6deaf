// A throw-away PostgreSQL cluster for the storage tests: initdb from Debian's package into a
// temporary folder, started on a free loopback port (as the "postgres" user when the tests
// run as root, since PostgreSQL refuses root), one fresh database per test, stopped and
// removed at the end; it can be restarted on the same port, and a statement run with psql.
// When the package is missing the tests skip with the reason.
#pragma once

#include <optional>
#include <string>

namespace quintara::server::test_support {

class PostgresCluster {
  public:
    // The process-wide cluster, started on first use; empty url() with a reason if it cannot.
    static PostgresCluster& shared();
    ~PostgresCluster();

    bool running() const { return !base_.empty(); }
    const std::string& whyNot() const { return whyNot_; }
    // Creates a new empty database and answers its postgresql:// address.
    std::string freshDatabase();
    // Stops the cluster (fast: every connection is closed) and starts it again on the same
    // port; false when it does not come back.
    bool restart();
    // Runs one statement with psql on `url` and answers what it printed (unaligned, tuples
    // only), or nullopt when psql failed.
    static std::optional<std::string> query(const std::string& url, const std::string& sql);

  private:
    PostgresCluster();
    std::string run(const std::string& command) const;  // as the cluster's user; "" on success

    std::string dir_, base_, whyNot_, asUser_;
    int port_ = 0, databases_ = 0;
};

}  // namespace quintara::server::test_support
