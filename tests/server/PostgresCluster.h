// A throw-away PostgreSQL cluster for the storage tests: initdb from Debian's package into a
// temporary folder, started on a free loopback port (as the "postgres" user when the tests
// run as root, since PostgreSQL refuses root), one fresh database per test, stopped and
// removed at the end. When the package is missing the tests skip with the reason.
#pragma once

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

  private:
    PostgresCluster();
    std::string run(const std::string& command) const;  // as the cluster's user; "" on success

    std::string dir_, base_, whyNot_, asUser_;
    int port_ = 0, databases_ = 0;
};

}  // namespace quintara::server::test_support
