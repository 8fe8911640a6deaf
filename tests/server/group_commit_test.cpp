// Group commit, on each backend: the operations of a batch are seen by another connection
// only once the batch commits, all together; a refusal in a batch undoes its own operation
// only; a failed statement spoils the batch (nothing of it kept, the operations after it
// refused at once).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "PostgresCluster.h"
#include "storage/Storage.h"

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

INSTANTIATE_TEST_SUITE_P(Backends, GroupCommit, ::testing::Values("sqlite", "postgres"),
                         [](const auto& p) { return p.param; });
