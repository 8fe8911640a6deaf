// Group commit, on each backend and through the storage workers: the operations of a batch
// are seen by another connection only once the batch commits, all together; a refusal in a
// batch undoes its own operation only; a failed statement spoils the batch (nothing of it
// kept, the operations after it refused at once). The workers answer a job only once its
// batch is durable, let a job whose own statement fails answer that failure without
// failing the jobs beside it, and hold pushes back until the commit; a read answers at once
// unless a write of its key is under way. Two writers' batches that deadlock on PostgreSQL
// run again and keep every change once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "PostgresCluster.h"
#include "front/StorageWorkers.h"

using namespace quintara::server;

namespace {

PlayerRow signIn(Storage& s, const std::string& device, const std::string& service,
                 const std::string& invitation) {
    PlayerRow fresh;
    fresh.serviceId = service;
    fresh.invitationId = invitation;
    fresh.coins = 1000;
    auto p = s.signIn(device, device, "hash-" + device, fresh, 1);
    EXPECT_TRUE(p.ok()) << p.fault().message;
    return p.ok() ? p.value() : PlayerRow{};
}

// Two connections to one fresh database of the backend.
class GroupCommit : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("quintara-batch-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        url_ = "sqlite:" + (dir_ / "q.db").string();
        if (GetParam() == "postgres") {
            auto& cluster = test_support::PostgresCluster::shared();
            if (!cluster.running()) GTEST_SKIP() << "PostgreSQL: " << cluster.whyNot();
            url_ = cluster.freshDatabase();
            ASSERT_FALSE(url_.empty());
        }
        for (auto* s : {&a_, &b_}) {
            auto opened = openStorage(url_);
            ASSERT_TRUE(opened.ok()) << opened.fault().message;
            *s = std::move(opened.value());
        }
        ann_ = signIn(*a_, "ann", "gA", "iA");
    }
    void TearDown() override {
        a_.reset();
        b_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::int64_t lossesSeenByOther() { return b_->player(ann_.id).value()->losses; }
    Change loss() const { return {ann_.id, 0, 0, 0, 1, 0, "loss"}; }

    std::filesystem::path dir_;
    std::string url_;
    std::unique_ptr<Storage> a_, b_;
    PlayerRow ann_;
    static inline int counter_ = 0;
};

}  // namespace

TEST_P(GroupCommit, ABatchBecomesVisibleAtOnceAndARefusalUndoesOnlyItsOwnPart) {
    ASSERT_TRUE(a_->beginBatch().ok());
    EXPECT_TRUE(a_->applyChanges({loss()}, "", 2).ok());
    // Overdrawn: its spend is undone, the voice message it inserted first as well.
    auto refused = a_->buyVoiceMessage(ann_.id, "ENGLISH/AMERICAN/3", 5000, 2);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.fault().kind, Refusal::Overdrawn);
    EXPECT_TRUE(a_->applyChanges({loss()}, "", 2).ok());
    // Inside the batch its own writes count; outside nothing has happened yet.
    EXPECT_EQ(a_->player(ann_.id).value()->losses, 2);
    EXPECT_EQ(lossesSeenByOther(), 0);
    ASSERT_TRUE(a_->endBatch().ok());
    EXPECT_EQ(lossesSeenByOther(), 2);
    EXPECT_TRUE(b_->ownedVoiceMessages(ann_.id).value().empty());
    EXPECT_EQ(b_->countLedger(ann_.id, "loss", 0).value(), 2);
}

TEST_P(GroupCommit, AFailedStatementSpoilsTheWholeBatch) {
    ASSERT_TRUE(a_->beginBatch().ok());
    EXPECT_TRUE(a_->applyChanges({loss()}, "", 2).ok());
    // Another player with Ann's service id: the unique key fails the statement.
    PlayerRow clash;
    clash.serviceId = "gA";
    clash.invitationId = "iB";
    auto failed = a_->signIn("bob", "Bob", "hash-bob", clash, 2);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.fault().kind, Refusal::Storage);
    // What comes after is refused at once, with the same sentence.
    auto after = a_->applyChanges({loss()}, "", 2);
    ASSERT_FALSE(after.ok());
    EXPECT_EQ(after.fault().message, failed.fault().message);
    auto ended = a_->endBatch();
    ASSERT_FALSE(ended.ok());
    EXPECT_EQ(ended.fault().kind, Refusal::Storage);
    EXPECT_EQ(lossesSeenByOther(), 0);
    EXPECT_EQ(b_->countLedger(ann_.id, "loss", 0).value(), 0);
    // The connection serves again, one transaction per operation.
    EXPECT_TRUE(a_->applyChanges({loss()}, "", 3).ok());
    EXPECT_EQ(lossesSeenByOther(), 1);
}

// Two writers and one action id: the claim of the second waits for the batch of the first,
// then finds the answer that batch kept, or claims the id itself when that batch was rolled
// back.
TEST_P(GroupCommit, AClaimOfAnIdThatABatchHoldsWaitsForThatBatch) {
    const std::string request = "POST /v1/coins/spend";
    for (const bool commits : {true, false}) {
        const std::string id = commits ? "kept" : "rolled-back";
        ASSERT_TRUE(a_->beginBatch().ok());
        auto claimed = a_->claimAction(ann_.id, id, request, 2);
        ASSERT_TRUE(claimed.ok() && !claimed.value()) << id;
        ASSERT_TRUE(a_->keepAnswer(ann_.id, id, 200, R"({"first":true})").ok());
        auto second = std::async(std::launch::async,
                                 [&] { return b_->claimAction(ann_.id, id, request, 3); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it reach the wait
        if (!commits) {
            PlayerRow clash;  // Ann's service id again: the batch is spoiled
            clash.serviceId = "gA";
            clash.invitationId = "iC";
            ASSERT_FALSE(a_->signIn("cy", "Cy", "hash-cy", clash, 2).ok());
        }
        EXPECT_EQ(a_->endBatch().ok(), commits);
        auto found = second.get();
        ASSERT_TRUE(found.ok()) << id << ": " << found.fault().message;
        if (commits) {
            ASSERT_TRUE(found.value().has_value()) << "the answer the batch kept";
            EXPECT_EQ(found.value()->status, 200);
            EXPECT_EQ(found.value()->body, R"({"first":true})");
        } else {
            EXPECT_FALSE(found.value().has_value()) << "nothing of the batch stayed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, GroupCommit, ::testing::Values("sqlite", "postgres"),
                         [](const auto& p) { return p.param; });

namespace {

// The event loop of the test: what the workers post, run by the test thread.
struct Loop {
    std::mutex lock;
    std::condition_variable ready;
    std::vector<std::function<void()>> posted;

    void post(std::function<void()> work) {
        {
            std::lock_guard<std::mutex> hold(lock);
            posted.push_back(std::move(work));
        }
        ready.notify_one();
    }
    // Runs what was posted until `done`, for 10 s at most.
    bool runUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            std::vector<std::function<void()>> now;
            {
                std::unique_lock<std::mutex> hold(lock);
                if (!ready.wait_until(hold, end, [this] { return !posted.empty(); })) return false;
                now.swap(posted);
            }
            for (auto& w : now) w();
        }
        return true;
    }
};

// Storage workers on `url` with `writers` writers, posting to a Loop; pushes go to `fanout`.
struct Workers {
    LocalFanout fanout;
    Settings settings;
    const CardLayout layout = CardLayout::classic();
    Context ctx;
    Loop loop;
    std::unique_ptr<StorageWorkers> workers;

    Workers(Storage& main, const std::string& url, int writers)
        : ctx{main, fanout, settings, layout, [] { return std::int64_t{5}; }} {
        auto started = StorageWorkers::start([&] { return openStorage(url); }, writers, ctx,
                                             [this](std::function<void()> w) { loop.post(w); });
        EXPECT_TRUE(started.ok()) << started.fault().message;
        if (started) workers = std::move(started.value());
    }
    ~Workers() {
        if (workers) workers->finish();
    }
};

}  // namespace

TEST(StorageWorkers, AnswersOnlyDurableWorkAndKeepsAFailingJobToItself) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("quintara-workers-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string url = "sqlite:" + (dir / "q.db").string();
    {
        auto main = std::move(openStorage(url).value());
        auto reader = std::move(openStorage(url).value());
        Workers started(*main, url, 1);
        ASSERT_TRUE(started.workers);
        std::vector<Id> pushedTo;
        started.fanout.setDelivery(
            [&](Id player, const std::string&) { pushedTo.push_back(player); });
        StorageWorkers& workers = *started.workers;
        Loop& loop = started.loop;
        const PlayerRow ann = signIn(*main, "ann", "gA", "iA");

        // The first job holds the worker until the others wait behind it: they make one batch.
        // The others are added only once the worker is inside it, so that none joins its batch.
        std::promise<void> release, entered;
        auto held = release.get_future().share();
        workers.add(0, [held, &entered](Storage&) {
            entered.set_value();
            held.wait();
            return Background::Then();
        });
        entered.get_future().wait();
        std::vector<std::string> answers;
        std::int64_t seenBeforeCommit = -1;
        const Change loss{ann.id, 0, 0, 0, 1, 0, "loss"};
        workers.request(
            0,
            [&](Domain& d) {
                auto rows = d.ctx.storage.applyChanges({loss}, "", 5);
                d.economy.pushProfile(rows.value().front());
                return Background::Then([&answers, ok = rows.ok()](const Fault* failed) {
                    answers.push_back(failed ? "failed" : ok ? "loss" : "refused");
                });
            },
            [&](std::function<void()> w) { loop.post(w); });
        workers.add(0, [&](Storage& storage) {
            PlayerRow clash;
            clash.serviceId = "gA";
            clash.invitationId = "iB";
            auto failed = storage.signIn("bob", "Bob", "hash-bob", clash, 5);
            return Background::Then(
                [&answers, kind = failed.ok() ? Refusal::BadRequest
                                              : failed.fault().kind](const Fault* batch) {
                    answers.push_back(batch                      ? "failed"
                                      : kind == Refusal::Storage ? "own failure"
                                                                 : "stored");
                });
        });
        workers.add(0, [&](Storage& storage) {
            // The loss of the first job is in this batch, not yet committed.
            seenBeforeCommit = reader->player(ann.id).value()->losses;
            storage.applyChanges({loss}, "", 5);
            return Background::Then(
                [&answers](const Fault* failed) { answers.push_back(failed ? "failed" : "loss"); });
        });
        // A read of another key answers while the writer is still held; one of the key with
        // writes under way waits for them and sees them.
        std::int64_t readAtOnce = -1, readBehind = -1;
        const auto lossesOf = [&](Storage& storage) {
            auto row = storage.player(ann.id);  // refused in a spoiled batch, before its rerun
            return row ? row.value()->losses : std::int64_t{-2};
        };
        workers.read(1, [&](Storage& storage) {
            const std::int64_t losses = lossesOf(storage);
            return Background::Then([&readAtOnce, losses](const Fault*) { readAtOnce = losses; });
        });
        workers.read(0, [&](Storage& storage) {
            const std::int64_t losses = lossesOf(storage);
            return Background::Then([&readBehind, losses](const Fault*) { readBehind = losses; });
        });
        ASSERT_TRUE(loop.runUntil([&] { return readAtOnce >= 0; }));
        EXPECT_EQ(readAtOnce, 0);
        EXPECT_TRUE(answers.empty());
        release.set_value();
        ASSERT_TRUE(loop.runUntil([&] { return answers.size() == 3 && readBehind >= 0; }));
        EXPECT_EQ(answers, (std::vector<std::string>{"loss", "own failure", "loss"}));
        EXPECT_EQ(readBehind, 2);
        EXPECT_EQ(seenBeforeCommit, 0);
        EXPECT_EQ(reader->player(ann.id).value()->losses, 2);
        EXPECT_EQ(reader->countLedger(ann.id, "loss", 0).value(), 2);
        // The push of the first job went out once, after the commit (on the loop).
        ASSERT_TRUE(loop.runUntil([&] { return !pushedTo.empty(); }));
        EXPECT_EQ(pushedTo, std::vector<Id>{ann.id});
        workers.finish();
    }
    std::filesystem::remove_all(dir);
}

namespace {

// Opens once (again is harmless); a wait gives up after 10 s so that a fault fails the test
// instead of hanging it.
class Gate {
  public:
    void open() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> hold(lock_);
        opened_.wait_for(hold, std::chrono::seconds(10), [this] { return open_; });
    }

  private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace

// Two writers on PostgreSQL, each with a batch of two jobs: the first job of each changes
// one player's row and waits until the other writer's first job has changed the other
// player's; then each batch credits a match between the two players, so each waits for the
// row the other holds. PostgreSQL breaks the deadlock by failing one batch; that batch runs
// again whole, and every job answers its durable success, each change kept exactly once.
TEST(StorageWorkers, BatchesThatDeadlockRunAgainAndKeepEveryChangeOnce) {
    auto& cluster = test_support::PostgresCluster::shared();
    if (!cluster.running()) GTEST_SKIP() << "PostgreSQL: " << cluster.whyNot();
    const std::string url = cluster.freshDatabase();
    ASSERT_FALSE(url.empty());
    auto main = std::move(openStorage(url).value());
    Workers started(*main, url, 2);
    ASSERT_TRUE(started.workers);
    StorageWorkers& workers = *started.workers;
    Loop& loop = started.loop;
    const PlayerRow ann = signIn(*main, "ann", "gA", "iA"), bob = signIn(*main, "bob", "gB", "iB");

    // Key 0 goes to the first writer, key 1 to the second. Each is held first, so that the
    // two jobs added behind it make one batch.
    std::promise<void> release;
    auto held = release.get_future().share();
    for (std::uint64_t key : {0, 1}) {
        std::promise<void> entered;
        workers.add(key, [held, &entered](Storage&) {
            entered.set_value();
            held.wait();
            return Background::Then();
        });
        entered.get_future().wait();
    }
    std::map<std::string, std::string> answers;
    const auto job = [&](const std::string& name, std::vector<Change> changes, std::string onceKey,
                         Gate* mine, Gate* theirs) {
        return [&answers, name, changes, onceKey, mine, theirs](Storage& storage) {
            auto rows = storage.applyChanges(changes, onceKey, 5);
            if (mine) {
                mine->open();
                theirs->wait();
            }
            return Background::Then([&answers, name, ok = rows.ok()](const Fault* failed) {
                answers[name] = failed ? "failed: " + failed->message : ok ? "kept" : "refused";
            });
        };
    };
    Gate annChanged, bobChanged;
    const Change win{0, 50, 3, 1, 0, 0, "online-win"}, loss{0, 0, 0, 0, 1, 0, "online-loss"};
    const auto as = [](Change c, Id player) {
        c.player = player;
        return c;
    };
    workers.add(
        0, job("ann spends", {{ann.id, -1, 0, 0, 0, 0, "hint"}}, "", &annChanged, &bobChanged));
    workers.add(
        0, job("ann wins", {as(win, ann.id), as(loss, bob.id)}, "realtime:m1", nullptr, nullptr));
    workers.add(
        1, job("bob spends", {{bob.id, -2, 0, 0, 0, 0, "hint"}}, "", &bobChanged, &annChanged));
    workers.add(
        1, job("bob wins", {as(win, bob.id), as(loss, ann.id)}, "realtime:m2", nullptr, nullptr));
    release.set_value();
    ASSERT_TRUE(loop.runUntil([&] { return answers.size() == 4; }));
    for (const auto& [name, answer] : answers) EXPECT_EQ(answer, "kept") << name;
    for (const auto& [player, coins] : {std::pair{ann.id, 1049}, std::pair{bob.id, 1048}}) {
        const PlayerRow row = *main->player(player).value();
        EXPECT_EQ(row.coins, coins) << row.name;
        EXPECT_EQ(row.wins, 1) << row.name;
        EXPECT_EQ(row.losses, 1) << row.name;
        EXPECT_EQ(main->countLedger(player, "online-win", 0).value(), 1) << row.name;
        EXPECT_EQ(main->countLedger(player, "online-loss", 0).value(), 1) << row.name;
        EXPECT_EQ(main->countLedger(player, "hint", 0).value(), 1) << row.name;
    }
    workers.finish();
}
