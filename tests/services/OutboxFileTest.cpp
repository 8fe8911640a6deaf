// The file of unanswered room records: what one launch leaves is what the next one loads, in
// order, until each is removed (then the file goes); a damaged file gives up only what it
// does not hold whole, and is written back without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "services/server/Outbox.h"

using services::OutboxFile;

namespace {

// Gives each test a folder of its own and a path in it where no file exists yet. A launch of the
// app is played by one OutboxFile object in its own block.
class OutboxFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("quintara-outbox-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_));
        // A folder left by an earlier process with the same id would otherwise hand its records to
        // this test.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "outbox.json").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // An entry that loading accepts. Tests vary the id and the room, and build the entries that
    // must be refused by hand.
    static OutboxFile::Entry record(const std::string& id, const std::string& room = "7") {
        return {id, "POST", "/v1/rooms/" + room + "/match/records",
                R"({"record":"0,1,2,c,5,0,1,1"})"};
    }
    static std::vector<std::string> ids(const std::vector<OutboxFile::Entry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.actionId);
        return out;
    }

    std::filesystem::path dir_;
    std::string path_;
    // Static because GoogleTest makes a new fixture object for each test; a plain member would
    // give them all the same number.
    static inline int counter_ = 0;
};

TEST_F(OutboxFileTest, WhatALaunchLeavesTheNextLoadsUntilEachIsRemoved) {
    {
        OutboxFile file(path_);
        EXPECT_TRUE(file.load().empty());
        file.add(record("a.1"));
        file.add(record("a.2", "12"));
        file.add(record("a.3"));
        file.remove("a.1");
    }
    {
        // The first object is gone by now, so what this one loads can only come from the file.
        OutboxFile file(path_);
        const auto loaded = file.load();
        EXPECT_EQ(ids(loaded), (std::vector<std::string>{"a.2", "a.3"}));
        ASSERT_EQ(loaded.size(), 2u);
        EXPECT_EQ(loaded[0].target, "/v1/rooms/12/match/records");
        EXPECT_EQ(loaded[0].body, record("a.2").body);
        file.remove("a.2");
        // Added after a removal, b.1 still comes behind a.3, which the next block checks.
        file.add(record("b.1"));
    }
    {
        OutboxFile file(path_);
        EXPECT_EQ(ids(file.load()), (std::vector<std::string>{"a.3", "b.1"}));
        file.remove("a.3");
        file.remove("b.1");
    }
    EXPECT_FALSE(std::filesystem::exists(path_)) << "nothing left: no file";
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

TEST_F(OutboxFileTest, ADamagedFileGivesUpOnlyWhatItDoesNotHoldWhole) {
    // Between the good entries, each bad one breaks one rule: a space in the id, a method other
    // than POST, a target that is not a room's records, a target with ".." in it, an empty body.
    std::vector<OutboxFile::Entry> written = {
        record("kept.1"),
        record("bad id"),
        {"get.1", "GET", "/v1/rooms/7/match/records", "{}"},
        {"spend.1", "POST", "/v1/coins/spend", R"({"what":"hint"})"},
        {"room.1", "POST", "/v1/rooms/7/../../coins/spend/match/records", "{}"},
        {"empty.1", "POST", "/v1/rooms/7/match/records", ""},
        record("kept.1"),  // the same id twice: the first stays
        record("kept.2"),
    };
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is loaded.
    std::ofstream(path_) << OutboxFile::format(written);
    {
        OutboxFile file(path_);
        EXPECT_EQ(ids(file.load()), (std::vector<std::string>{"kept.1", "kept.2"}));
    }
    std::string problem;
    std::ifstream in(path_);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Parsing the file again without a problem shows that load() rewrote it; the text written
    // above still held the bad entries.
    EXPECT_EQ(ids(OutboxFile::parse(text, problem)),
              (std::vector<std::string>{"kept.1", "kept.2"}));
    EXPECT_TRUE(problem.empty()) << "written back with only what was understood: " << problem;

    // Covers an empty file, JSON cut short, valid JSON of the wrong shape and bytes that are not
    // JSON.
    for (const char* damaged : {"", "{", "[]", R"({"records":{}})", "\x89PNG"}) {
        std::ofstream(path_, std::ios::trunc) << damaged;
        OutboxFile file(path_);
        EXPECT_TRUE(file.load().empty()) << damaged;
        // Cleared each time, or the message from one text would let the next pass without a
        // report.
        problem.clear();
        EXPECT_TRUE(OutboxFile::parse(damaged, problem).empty()) << damaged;
        EXPECT_FALSE(problem.empty()) << damaged;
    }
}

}  // namespace
