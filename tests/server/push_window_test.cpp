// Two server processes on one PostgreSQL and one Redis; what the second sends to Redis goes
// through a proxy that holds it back a while (a slow link), so its subscription to a player's
// channel takes effect late. A device signs in on the first and opens its socket on the
// second; as soon as its socket is open, the first pushes to it (an invitation, then three
// spends of its own). Every one of those pushes arrives on the socket, once, in order, for
// each of several fresh devices.
#include <gtest/gtest.h>

#include "ClusterFixture.h"
#include "Proxy.h"

using namespace quintara::server::test_support;

namespace {

rapidjson::Document parsed(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    return doc;
}

}  // namespace

TEST_F(Cluster, ASocketOnAnotherProcessGetsEveryPushSentOnceItIsOpen) {
    const std::string settings = (dir / "settings.json").string();
    std::ofstream(settings) << R"({"requestsPerSecond": 100000, "requestBurst": 100000})";
    {
        Proxy slow(redis->port(), std::chrono::milliseconds(300));
        ServerProcess first(dir, db, {"--redis", redis->url(), "--settings", settings});
        ServerProcess second(dir, db,
                             {"--redis", "redis://127.0.0.1:" + std::to_string(slow.port()),
                              "--settings", settings});
        ASSERT_NE(first.port(), 0);
        ASSERT_NE(second.port(), 0);
        const auto ask = [&](http::verb verb, const std::string& target, const std::string& body,
                             const std::string& token) {
            return parsed(request(first.port(), verb, target, body, token).body());
        };

        auto creator =
            ask(http::verb::post, "/v1/sign-in", R"({"deviceId":"host","name":"Host"})", "");
        const std::string host = creator["token"].GetString();
        auto room = ask(http::verb::post, "/v1/rooms", R"({"title":"Late"})", host);
        ASSERT_TRUE(room.HasMember("room")) << "no room";
        const std::string roomId = room["room"]["roomId"].GetString();

        // A room holds six members: the host and five invited devices.
        for (int round = 0; round < 5; ++round) {
            Device late(first.port(), "late-" + std::to_string(round), second.port());
            const std::string invitationId =
                ask(http::verb::get, "/v1/profile", "", late.token)["player"]["invitationId"]
                    .GetString();
            ask(http::verb::post, "/v1/rooms/" + roomId + "/invitations",
                R"({"invitationIds":[")" + invitationId + "\"]}", host);
            for (int i = 0; i < 3; ++i)
                ask(http::verb::post, "/v1/coins/spend", R"({"what":"hint"})", late.token);

            std::vector<std::string> got;
            std::int64_t lastSeq = 0;
            for (int i = 0; i < 4; ++i) {
                auto push = late.receive();
                if (!push.IsObject()) break;
                const std::string type = push["type"].GetString();
                got.push_back(type == "invitation" ? type + " " + push["roomId"].GetString()
                              : type == "profile"
                                  ? type + " " + std::to_string(push["player"]["coins"].GetInt64())
                                  : type);
                EXPECT_GT(push["seq"].GetInt64(), lastSeq) << "round " << round;
                lastSeq = push["seq"].GetInt64();
            }
            EXPECT_EQ(got, (std::vector<std::string>{"invitation " + roomId, "profile 850",
                                                     "profile 700", "profile 550"}))
                << "round " << round;
            if (::testing::Test::HasFailure()) break;
        }
        EXPECT_EQ(first.terminate(), 0);
        EXPECT_EQ(second.terminate(), 0);
    }
}
