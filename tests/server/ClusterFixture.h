// The fixture of the tests that run several server processes: a fresh PostgreSQL database,
// redis-server on a free loopback port and a folder for the processes' files, all gone at the
// end (the folder kept when the test failed); skipped with the reason when PostgreSQL or
// redis-server is not installed. And the start of a two-player match between two devices.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "PostgresCluster.h"
#include "ProcessSupport.h"
#include "ServerTestSupport.h"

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

// Two devices queued for a two-player match, dealt by its master (the deck's first card every
// time): its id and the devices by turn index. A sentence in `failed` when a step went wrong
// (no match found, not the same one, not one turn each, no deal of 15 positions).
struct DealtMatch {
    std::string id, failed;
    Device* seat[2] = {nullptr, nullptr};
};

inline DealtMatch joinAndDeal(Device& a, Device& b) {
    DealtMatch m;
    a.send(R"({"type":"join","players":2})");
    b.send(R"({"type":"join","players":2})");
    auto found = a.next("matchFound"), foundOther = b.next("matchFound");
    if (!found.IsObject() || !foundOther.IsObject()) return {"", "no matchFound", {}};
    m.id = found["matchId"].GetString();
    if (foundOther["matchId"].GetString() != m.id) return {"", "two matches", {}};
    if (found["myTurn"].GetInt() + foundOther["myTurn"].GetInt() != 1)
        return {"", "not one turn each", {}};
    m.seat[0] = found["myTurn"].GetInt() == 0 ? &a : &b;
    m.seat[1] = found["myTurn"].GetInt() == 0 ? &b : &a;
    if (!m.seat[0]->next("distributeCards").IsObject()) return {"", "no distributeCards", {}};
    m.seat[0]->send(R"({"type":"deal","matchId":")" + m.id + R"(","list":")" + firstCardsDeal(15) +
                    "\"}");
    auto deal = m.seat[1]->next("deal");
    if (!deal.IsObject() || deal["positions"].Size() != 15u) m.failed = "no deal of 15";
    return m;
}

}  // namespace quintara::server::test_support
