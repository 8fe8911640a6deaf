// The fixture of the tests that run several server processes: a fresh PostgreSQL database,
// redis-server on a free loopback port and a folder for the processes' files, all gone at the
// end (the folder kept when the test failed); skipped with the reason when PostgreSQL or
// redis-server is not installed.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "PostgresCluster.h"
#include "ProcessSupport.h"

namespace quintara::server::test_support {

class Cluster : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& pg = PostgresCluster::shared();
        if (!pg.running()) GTEST_SKIP() << "PostgreSQL: " << pg.whyNot();
        if (!RedisServer::installed())
            GTEST_SKIP() << "redis-server is not installed (apt-get install redis-server)";
        db = pg.freshDatabase();
        ASSERT_FALSE(db.empty());
        dir = std::filesystem::temp_directory_path() /
              ("quintara-cluster-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        redis = std::make_unique<RedisServer>(dir);
        ASSERT_FALSE(redis->url().empty()) << "redis-server did not start";
    }
    void TearDown() override {
        redis.reset();
        if (!dir.empty() && !HasFailure()) std::filesystem::remove_all(dir);
    }

    std::string db;
    std::filesystem::path dir;
    std::unique_ptr<RedisServer> redis;
};

}  // namespace quintara::server::test_support
