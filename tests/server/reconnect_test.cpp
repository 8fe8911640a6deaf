// The real server on PostgreSQL loses its storage connections: every backend of its database
// terminated from another connection, or the whole cluster restarted. Requests meanwhile
// answer a clear 503 (nothing changed); each storage connection connects again, so that
// writes on every writer, reads, sign-ins and socket upgrades succeed again after a few
// tries, and the balance tells exactly of the spends that were answered 200.
#include <gtest/gtest.h>

#include "PostgresCluster.h"
#include "ProcessSupport.h"

using namespace quintara::server::test_support;

namespace {

struct Signed {
    std::string token;
    int spent = 0;  // spends answered 200
};

// Asks until the answer is not a 503 (at most 100 times, 50 ms apart); every 503 must say
// what happened.
http::response<http::string_body> untilServed(
    const std::function<http::response<http::string_body>()>& ask, int& refused) {
    http::response<http::string_body> res;
    for (int i = 0; i < 100; ++i) {
        res = ask();
        if (res.result_int() != 503) return res;
        ++refused;
        EXPECT_NE(res.body().find("\"error\""), std::string::npos) << res.body();
        EXPECT_NE(res.body().find("nothing was changed"), std::string::npos) << res.body();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return res;
}

}  // namespace

TEST(Reconnect, StorageConnectionsComeBackAfterTheDatabaseDropsThem) {
    auto& pg = PostgresCluster::shared();
    if (!pg.running()) GTEST_SKIP() << "PostgreSQL: " << pg.whyNot();
    const std::string db = pg.freshDatabase();
    ASSERT_FALSE(db.empty());
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quintara-reconnect-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.json")
        << R"({"requestsPerSecond": 100000, "requestBurst": 100000})";
    {
        ServerProcess server(dir, db, {"--settings", (dir / "settings.json").string()});
        ASSERT_NE(server.port(), 0);
        const auto post = [&](const std::string& target, const std::string& body,
                              const std::string& token) {
            return request(server.port(), http::verb::post, target, body, token);
        };
        // Enough sessions that their writes spread over the four writers.
        std::vector<Signed> players;
        for (int i = 0; i < 8; ++i) {
            auto res = post("/v1/sign-in",
                            R"({"deviceId":"dev)" + std::to_string(i) + R"(","name":"P"})", "");
            ASSERT_EQ(res.result_int(), 200);
            rapidjson::Document doc;
            doc.Parse(res.body().c_str());
            players.push_back({doc["token"].GetString()});
        }
        const auto spend = [&](Signed& p, int& refused) {
            auto res = untilServed(
                [&] { return post("/v1/coins/spend", R"({"what":"hint"})", p.token); }, refused);
            if (res.result_int() == 200) ++p.spent;
            return res.result_int();
        };
        int unused = 0;
        for (auto& p : players) ASSERT_EQ(spend(p, unused), 200);

        const struct {
            const char* what;
            std::function<bool()> drop;
        } faults[] = {
            {"backends terminated",
             [&] {
                 auto n = PostgresCluster::query(
                     db,
                     "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                     "datname = current_database() AND pid <> pg_backend_pid()");
                 // The four writers, the reader and the connection used at start.
                 return n && std::atoi(n->c_str()) >= 6;
             }},
            {"cluster restarted", [&] { return pg.restart(); }},
        };
        for (const auto& fault : faults) {
            ASSERT_TRUE(fault.drop()) << fault.what;
            int refused = 0;
            for (auto& p : players) EXPECT_EQ(spend(p, refused), 200) << fault.what;
            // Each writer answered a 503 for the batch that found its connection broken, at
            // most; then it served again.
            EXPECT_LE(refused, 4) << fault.what;
            for (auto& p : players) {
                auto profile = untilServed(
                    [&] {
                        return request(server.port(), http::verb::get, "/v1/profile", "", p.token);
                    },
                    refused);
                ASSERT_EQ(profile.result_int(), 200) << fault.what;
                rapidjson::Document doc;
                doc.Parse(profile.body().c_str());
                EXPECT_EQ(doc["player"]["coins"].GetInt64(), 1000 - 150 * p.spent) << fault.what;
            }
            EXPECT_EQ(
                untilServed(
                    [&] { return post("/v1/sign-in", R"({"deviceId":"dev0","name":"Q"})", ""); },
                    refused)
                    .result_int(),
                200)
                << fault.what;
            Device device(server.port(), std::string("after ") + fault.what);
            device.send(R"({"type":"ping"})");
            EXPECT_TRUE(device.next("pong").IsObject()) << fault.what;
        }
        EXPECT_EQ(server.terminate(), 0);
    }
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}
