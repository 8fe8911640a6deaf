// Faults of the real server process on SQLite: kill -9 under a load of writes, then a
// restart (no acknowledged write lost, nothing half-written: the ledger explains every
// counter); the database locked by another process (a clear 503, then service again);
// the disk full on a small tmpfs (a clear 503, the server stays up; skipped with the reason
// where no tmpfs can be mounted).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <atomic>

#include "ProcessSupport.h"

using namespace quintara::server::test_support;

namespace {

// The process id in the name keeps parallel runs apart, and clearing first stops a leftover
// directory with the same id from bringing an old database into the test.
std::filesystem::path freshDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("quintara-fault-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Generous limits: the load must not meet the rate limit.
std::string writeSettings(const std::filesystem::path& dir) {
    const auto file = dir / "settings.json";
    // The unnamed stream is destroyed at the end of this statement, so the settings are flushed
    // and closed before a server is given the path.
    std::ofstream(file) << R"({"requestsPerSecond": 100000, "requestBurst": 100000})";
    return file.string();
}

// Gives an empty string when the answer is not an object with a token. The kill test relies on the
// same device reaching the same player again, since it adds up losses across restarts.
std::string signIn(unsigned short port, const std::string& device) {
    auto res = request(port, http::verb::post, "/v1/sign-in",
                       R"({"deviceId":")" + device + R"(","name":"Load"})");
    rapidjson::Document doc;
    doc.Parse(res.body().c_str());
    return doc.IsObject() && doc.HasMember("token") ? doc["token"].GetString() : "";
}

// Reads the file through its own read-only connection. A missing row, or a failed open or prepare,
// ends as -1, which no COUNT(*) can give, so a broken query cannot pass for a matching count.
std::int64_t scalar(const std::string& db, const char* sql) {
    sqlite3* c = nullptr;
    sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c, sql, -1, &s, nullptr);
    const std::int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(c);
    return v;
}

}  // namespace

TEST(Faults, KillDashNineUnderLoadLosesNoAcknowledgedWrite) {
    const auto dir = freshDir("kill");
    const std::string settings = writeSettings(dir), dbFile = (dir / "q.db").string();
    constexpr int kTrials = 5, kWriters = 4;
    std::int64_t acknowledgedTotal = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        std::int64_t acknowledged = 0;
        {
            ServerProcess server(dir, "sqlite:" + dbFile, {"--settings", settings});
            ASSERT_NE(server.port(), 0);
            const std::string token = signIn(server.port(), "loader");
            ASSERT_FALSE(token.empty());
            std::atomic<std::int64_t> acks{0};
            std::atomic<bool> stop{false};
            std::vector<std::thread> writers;
            for (int w = 0; w < kWriters; ++w)
                writers.emplace_back([&] {
                    while (!stop) {
                        try {
                            auto res = request(server.port(), http::verb::post, "/v1/results/loss",
                                               "", token);
                            // Counted only once the 200 has arrived. A loss stored just before the
                            // kill whose answer was lost stays uncounted, which is why the stored
                            // number may be higher.
                            if (res.result_int() == 200) ++acks;
                        } catch (const std::exception&) {
                            return;  // the server is gone
                        }
                    }
                });
            // The five trials kill after 150, 220, 290, 360 and 430 ms, so the process dies at
            // different points of the load.
            std::this_thread::sleep_for(std::chrono::milliseconds(150 + 70 * trial));
            // The kill comes before the stop flag, so the writers are still sending when the
            // process dies; the other order would let them finish first.
            server.kill();
            stop = true;
            for (auto& t : writers) t.join();
            acknowledged = acks;
        }
        acknowledgedTotal += acknowledged;
        // Restart on the same file: every acknowledged loss is there, at most the writers'
        // in-flight requests more, and the ledger has one row per counted loss.
        ServerProcess again(dir, "sqlite:" + dbFile, {"--settings", settings});
        ASSERT_NE(again.port(), 0);
        const std::string token = signIn(again.port(), "loader");
        auto profile = request(again.port(), http::verb::get, "/v1/profile", "", token);
        rapidjson::Document doc;
        doc.Parse(profile.body().c_str());
        const std::int64_t losses = doc["player"]["losses"].GetInt64();
        EXPECT_GE(losses, acknowledgedTotal) << "trial " << trial;
        // A writer waits for its answer before sending again, so one kill leaves at most four
        // stored losses unacknowledged. The margin is 4 in the first trial and grows by 4 with
        // each further one.
        EXPECT_LE(losses, acknowledgedTotal + kWriters * (trial + 1)) << "trial " << trial;
        EXPECT_EQ(again.terminate(), 0);
        EXPECT_EQ(scalar(dbFile, "SELECT COUNT(*) FROM ledger WHERE reason = 'loss'"), losses);
        // The device signs in twice per trial, ten times in all, yet its starting coins may be
        // booked only once.
        EXPECT_EQ(scalar(dbFile,
                         "SELECT COUNT(*) FROM ledger l JOIN players p ON p.id = "
                         "l.player_id WHERE l.reason = 'starting-coins'"),
                  1);
        acknowledgedTotal = losses;  // the next trial counts from what was really stored
    }
    std::printf("kill -9 trials: %d, acknowledged writes checked: %lld\n", kTrials,
                static_cast<long long>(acknowledgedTotal));
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

TEST(Faults, LockedDatabaseAnswersAClearErrorAndRecovers) {
    const auto dir = freshDir("locked");
    const std::string dbFile = (dir / "q.db").string();
    {
        ServerProcess server(dir, "sqlite:" + dbFile);
        ASSERT_NE(server.port(), 0);
        const std::string token = signIn(server.port(), "locked");
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(dbFile.c_str(), &other), SQLITE_OK);
        // The open transaction keeps the server from writing until the rollback below, so the
        // token had to be fetched before it.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        auto refused = request(server.port(), http::verb::post, "/v1/coins/spend",
                               R"({"what":"hint"})", token);
        EXPECT_EQ(refused.result_int(), 503);
        EXPECT_NE(refused.body().find("busy"), std::string::npos) << refused.body();
        EXPECT_EQ(request(server.port(), http::verb::get, "/healthz", "").result_int(), 200);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        auto spent = request(server.port(), http::verb::post, "/v1/coins/spend",
                             R"({"what":"hint"})", token);
        EXPECT_EQ(spent.result_int(), 200);
        // 850 is the balance after one hint, so the refused spend took no coins.
        EXPECT_NE(spent.body().find("\"coins\":850"), std::string::npos) << spent.body();
        EXPECT_EQ(server.terminate(), 0);
    }
    std::filesystem::remove_all(dir);
}

TEST(Faults, FullDiskAnswersAClearErrorAndStaysUp) {
    const auto dir = freshDir("full");
    const auto mnt = dir / "small";
    std::filesystem::create_directories(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount rights)";
    }
    {
        // The settings lie beside the mount and use none of its 256 KB. Their high limits keep a
        // rate refusal from ending the write loop before the disk is full.
        ServerProcess server(dir, "sqlite:" + (mnt / "q.db").string(),
                             {"--settings", writeSettings(dir)});
        ASSERT_NE(server.port(), 0);
        const std::string token = signIn(server.port(), "full");
        const std::string label(60, 'x');
        const std::string body = R"({"screen":")" + label + R"(","platform":")" + label +
                                 R"(","type":")" + label + R"(","label":")" + label + "\"}";
        int status = 200, sent = 0;
        std::string answer;
        // The bound ends the loop even if the disk never fills; the status is then still 200 and
        // the check after it fails.
        while (status == 200 && sent < 20000) {
            auto res = request(server.port(), http::verb::post, "/v1/analytics", body, token);
            status = res.result_int();
            answer = res.body();
            ++sent;
        }
        EXPECT_EQ(status, 503) << "after " << sent << " writes";
        EXPECT_NE(answer.find("full"), std::string::npos) << answer;
        EXPECT_EQ(request(server.port(), http::verb::get, "/healthz", "").result_int(), 200);
        auto profile = request(server.port(), http::verb::get, "/v1/profile", "", token);
        EXPECT_EQ(profile.result_int(), 200);
        server.kill();
    }
    ::umount2(mnt.c_str(), MNT_DETACH);
    // This comes after the unmount, which takes the tmpfs out of the tree at once, so only the
    // empty mount point is left to delete here.
    std::filesystem::remove_all(dir);
}
