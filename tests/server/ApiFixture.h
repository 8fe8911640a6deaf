// The HTTP API called in process on a fresh database of the backend named by the test's
// parameter ("sqlite", or "postgres" on a throw-away cluster, skipped when none can start),
// with a clock the test moves and every push recorded.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PostgresCluster.h"
#include "front/Api.h"

namespace quintara::server {

// SetUp builds in layers: storage, a Context made from the members, then a Domain over that
// Context. Requests go through call() straight to handleApi, and signIn and coins are built on it.
class ApiTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        // The process id separates test processes running side by side; the counter separates the
        // tests within one process.
        dir_ = std::filesystem::temp_directory_path() /
               ("quintara-api-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::string url = "sqlite:" + (dir_ / "q.db").string();
        if (GetParam() == "postgres") {
            auto& cluster = test_support::PostgresCluster::shared();
            // The skip returns from SetUp with storage_ and domain_ still null. TearDown runs all
            // the same, and resetting a null pointer does nothing.
            if (!cluster.running()) GTEST_SKIP() << "PostgreSQL: " << cluster.whyNot();
            url = cluster.freshDatabase();
            ASSERT_FALSE(url.empty()) << "cannot create a test database";
        }
        auto opened = openStorage(url);
        ASSERT_TRUE(opened.ok()) << opened.fault().message;
        storage_ = std::move(opened.value());
        fanout_.setDelivery([this](Id player, const std::string& m) {
            pushes_.push_back({player, m});
        });
        // The clock reads now_ at each call, so a test moves time by assigning now_ without
        // rebuilding the Context.
        ctx_ = std::make_unique<Context>(
            Context{*storage_, fanout_, settings_, layout_, [this] { return now_; }});
        domain_ = std::make_unique<Domain>(*ctx_);
    }
    void TearDown() override {
        // The Domain goes before the storage it was built over, and the storage before the folder
        // that holds the SQLite file.
        domain_.reset();
        storage_.reset();
        std::filesystem::remove_all(dir_);
    }

    struct Reply {
        int status;
        rapidjson::Document json;
    };
    Reply call(const std::string& method, const std::string& target, const std::string& token,
               const std::string& body = "") {
        ApiRequest req;
        req.method = method;
        splitTarget(target, req.path, req.query);
        req.token = token;
        req.body = body;
        ApiResponse res = handleApi(*domain_, req);
        Reply r{res.status, {}};
        r.json.Parse(res.body.c_str());
        // A body that is not JSON fails the test but still returns the reply; an ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_FALSE(r.json.HasParseError()) << res.body;
        return r;
    }
    struct Device {
        std::string token, playerId, invitationId;
    };
    Device signIn(const std::string& device, const std::string& name) {
        // The texts are joined into the JSON unescaped, so device and name must hold no quotes or
        // backslashes.
        auto r = call("POST", "/v1/sign-in", "",
                      R"({"deviceId":")" + device + R"(","name":")" + name + R"("})");
        EXPECT_EQ(r.status, 200);
        // GetString points into the reply's document, so the values are copied into strings before
        // r goes away.
        return {r.json["token"].GetString(), r.json["player"]["playerId"].GetString(),
                r.json["player"]["invitationId"].GetString()};
    }
    std::int64_t coins(const Device& d) {
        return call("GET", "/v1/profile", d.token).json["player"]["coins"].GetInt64();
    }

    std::filesystem::path dir_;
    std::unique_ptr<Storage> storage_;
    LocalFanout fanout_;
    Settings settings_;
    CardLayout layout_ = CardLayout::classic();
    std::int64_t now_ = 1'700'000'000;
    std::unique_ptr<Context> ctx_;
    std::unique_ptr<Domain> domain_;
    std::vector<std::pair<Id, std::string>> pushes_;
    // Static because GoogleTest makes a new fixture object for each test; a plain member would
    // start at 0 every time.
    static inline int counter_ = 0;
};

}  // namespace quintara::server
