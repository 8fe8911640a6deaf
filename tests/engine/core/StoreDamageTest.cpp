// The key-value store against damaged, unreadable and odd data folders, values at the edges of
// what the file can hold, and a disk that fills up or a process killed while flushing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/StoreFile.h"

using namespace qe;
namespace fs = std::filesystem;

namespace {

fs::path freshDir(const std::string& name) {
    fs::path p =
        fs::temp_directory_path() / ("quintara-store-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string and no error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
}

// Finds the copies by the marker in their names, whatever the rest of the name is.
std::vector<fs::path> setAside(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".damaged-") != std::string::npos)
            out.push_back(e.path());
    return out;
}

// One entry of each stored type. The cases damage it by searching for pieces such as "1234", "0.5"
// and ">true<"; if these texts change, the search fails and replace() throws.
const std::string kGood = R"(<?xml version="1.0"?>
<store>
  <entry key="coins" type="int">1234</entry>
  <entry key="lastOpened" type="string">2026-12-01</entry>
  <entry key="0" type="float">0.5</entry>
  <entry key="BG_MUSIC" type="bool">true</entry>
</store>
)";

}  // namespace

// Each damaged file keeps every entry that parses on its own and is kept aside, byte for byte.
TEST(StoreDamageTest, DamagedStoresAreSalvagedAndKept) {
    // kept lists the keys that must survive, and dropped counts the entries that begin in the text
    // but cannot be read.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> kept;
        size_t dropped;
    };
    std::string lastByte = kGood;
    // The text ends in a line break, so the second character from the end is the final '>'. This
    // damage lies outside the entries: all four are kept and none dropped, yet the file still
    // counts as damaged.
    lastByte[lastByte.size() - 2] = '!';  // "</store!"
    std::string midway = kGood;
    // "12x4" begins like a number, so a parser that stops at the first odd character would accept
    // it as 12. The whole text has to be a number.
    midway.replace(midway.find("1234"), 4, "12x4");
    std::string nanFloat = kGood;
    // The standard C conversion accepts "nan" and "inf" as numbers, so the store has to refuse
    // them itself.
    nanFloat.replace(nanFloat.find("0.5"), 3, "nan");
    std::string infFloat = kGood;
    infFloat.replace(infFloat.find("0.5"), 3, "inf");
    // Fourteen characters cover the search text and six more take in " type=", so the third entry
    // breaks off inside its opening tag. The two before it are complete and stay.
    std::string cutOff = kGood.substr(0, kGood.find("<entry key=\"0\"") + 20);
    std::string badBool = kGood;
    badBool.replace(badBool.find(">true<"), 6, ">yes<");
    // The noise row gives its length, 13, because the text holds a zero byte that would otherwise
    // end it. Its trailing "<entry" counts as one dropped entry.
    const Case cases[] = {
        {"last byte damaged", lastByte, {"coins", "lastOpened", "0", "BG_MUSIC"}, 0},
        {"an int that is not a number", midway, {"lastOpened", "0", "BG_MUSIC"}, 1},
        {"a float that is nan", nanFloat, {"coins", "lastOpened", "BG_MUSIC"}, 1},
        {"a float that is inf", infFloat, {"coins", "lastOpened", "BG_MUSIC"}, 1},
        {"cut in the third entry", cutOff, {"coins", "lastOpened"}, 1},
        {"a bool that is neither", badBool, {"coins", "lastOpened", "0"}, 1},
        {"no store element", "<other/>", {}, 0},
        {"binary noise", std::string("\x89PNG\0\xff\xfe<entry", 13), {}, 1},
        {"an unknown type", R"(<store><entry key="a" type="list">1</entry></store>)", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path dir = freshDir("damaged");
        writeFile(dir / KeyValueStore::kFileName, c.text);
        auto& kv = KeyValueStore::getInstance();
        kv.open(dir.string());
        EXPECT_EQ(kv.openState(), KeyValueStore::OpenState::Salvaged);
        for (const auto& key : c.kept) EXPECT_TRUE(kv.getValue(key).has_value()) << key;
        // Parsing the text directly checks the counts at their source; the notice below must then
        // report the same ones.
        StoreParse p = parseStoreText(c.text);
        EXPECT_EQ(p.values.size(), c.kept.size());
        EXPECT_EQ(p.droppedEntries, c.dropped);
        // Being present is not enough: where coins survives, its value must be the one that was
        // written.
        if (!c.kept.empty() && c.kept[0] == "coins") {
            EXPECT_EQ(kv.getIntegerForKey("coins"), 1234);
        }
        auto aside = setAside(dir);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), c.text);
        // Taking the notice also clears it, so it is fetched once into a local and all its fields
        // are checked from there.
        const KeyValueStore::Notice notice = kv.takeNotice();
        EXPECT_EQ(notice.state, KeyValueStore::OpenState::Salvaged);
        EXPECT_EQ(notice.kept, c.kept.size());
        EXPECT_EQ(notice.dropped, c.dropped);
        EXPECT_EQ(notice.keptAs, aside[0].filename().string());
        EXPECT_TRUE(kv.takeNotice().empty()) << "the notice is given once";
        // The next flush writes the salvaged entries; the copy stays.
        ASSERT_TRUE(kv.flush());
        // The rewritten file is whole, so this opening is a plain load and must not set aside a
        // second copy.
        kv.open(dir.string());
        EXPECT_EQ(kv.openState(), KeyValueStore::OpenState::Loaded);
        EXPECT_EQ(setAside(dir).size(), 1u);
        fs::remove_all(dir);
    }
}

// The three openings follow each other at once, so names made from a coarse clock alone would
// clash. The number differs in each file, so a copy that was overwritten would show as a missing
// content in the set.
TEST(StoreDamageTest, CopiesOfDamagedStoresNeverOverwriteEachOther) {
    fs::path dir = freshDir("twice");
    auto& kv = KeyValueStore::getInstance();
    for (int i = 0; i < 3; ++i) {
        writeFile(dir / KeyValueStore::kFileName,
                  "<store><entry key=\"k\" type=\"int\">" + std::to_string(i) + "</entr");
        kv.open(dir.string());
        ASSERT_EQ(kv.openState(), KeyValueStore::OpenState::Salvaged);
    }
    auto aside = setAside(dir);
    ASSERT_EQ(aside.size(), 3u);
    std::set<std::string> contents;
    for (auto& p : aside) contents.insert(readFile(p));
    EXPECT_EQ(contents.size(), 3u);
    fs::remove_all(dir);
}

// A store that cannot be read is left as it is: defaults in memory, flushes fail.
TEST(StoreDamageTest, UnreadableStoresAreNeverOverwritten) {
    // make puts something in the place of the store file that cannot be read as one.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a symlink loop",
         [](const fs::path& p) {
             // Two links that point at each other: following either never reaches a file. The
             // targets are bare names, so they resolve inside the test folder.
             fs::create_symlink(p.filename().string() + ".b", p);
             fs::create_symlink(p.filename(), p.string() + ".b");
         }},
        {"too large",
         [](const fs::path& p) {
             std::ofstream out(p, std::ios::binary);
             out << "<store>";
             // The spaces alone reach the size limit and the two tags go 15 bytes past it. The XML
             // itself is well formed, so only the size can be the reason for refusing it.
             out << std::string(KeyValueStore::kMaxFileBytes, ' ');
             out << "</store>";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path dir = freshDir("unreadable");
        fs::path file = dir / KeyValueStore::kFileName;
        c.make(file);
        // symlink_status looks at the entry itself and not at its target, so the looping link can
        // be compared too, and replacing it with a plain file would be noticed.
        auto before = fs::symlink_status(file).type();
        // In a child with a time limit: a FIFO must not block the opening.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(10);
            auto& kv = KeyValueStore::getInstance();
            kv.open(dir.string());
            // The child's test failures would not reach the parent, so everything is gathered into
            // one flag that becomes the exit code. If the alarm ends the child, it has not exited
            // normally and the parent's check fails.
            bool ok = kv.openState() == KeyValueStore::OpenState::Unreadable &&
                      kv.getIntegerForKey("coins", 7) == 7 && !kv.takeNotice().empty();
            kv.setIntegerForKey("coins", 5);
            // The store still works in memory: the new value is read back although the flush
            // reports failure.
            ok = ok && !kv.flush() && kv.getIntegerForKey("coins") == 5;
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(fs::symlink_status(file).type(), before);
        // Unreadable is not the same as damaged: nothing is moved or copied.
        EXPECT_TRUE(setAside(dir).empty());
        fs::remove_all(dir);
    }
}

// A store the player cannot read (permissions) keeps its coins on disk.
TEST(StoreDamageTest, AStoreWithoutReadPermissionKeepsItsCoins) {
    fs::path dir = freshDir("perm");
    // The folder is open to all, so the ordinary user could put a new file over the old one by
    // renaming. A failing flush must therefore come from the store's own refusal, not from folder
    // permissions.
    fs::permissions(dir, fs::perms::all);
    fs::path file = dir / KeyValueStore::kFileName;
    writeFile(file, kGood);
    ::chmod(file.c_str(), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Root reads every file: drop to an ordinary user first.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        auto& kv = KeyValueStore::getInstance();
        kv.open(dir.string());
        bool ok = kv.openState() == KeyValueStore::OpenState::Unreadable &&
                  kv.getIntegerForKey("coins") == 0;
        // This is how coins could be lost: the default 0 is set and saved over the 1234 that could
        // not be read.
        kv.setIntegerForKey("coins", 0);
        ok = ok && !kv.flush();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Code 2 is kept for a child that could not give up root, where the trial would say nothing.
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::chmod(file.c_str(), 0600);
    // Readable again after the chmod, the file must hold exactly the bytes from the start.
    EXPECT_EQ(readFile(file), kGood);
    fs::remove_all(dir);
}

TEST(StoreDamageTest, ValuesAtTheEdgesComeBackAsWritten) {
    fs::path dir = freshDir("edges");
    auto& kv = KeyValueStore::getInstance();
    kv.open(dir.string());
    // These are texts that plain XML changes or cannot hold: blanks alone, carriage returns, zero
    // bytes and invalid UTF-8. They only come back if the store encodes them itself. The lengths 7
    // and 3 keep the zero bytes inside the strings.
    const std::pair<std::string, std::string> texts[] = {
        {"lastOpened", " "},
        {"blanks", " \t \n "},
        {"crlf", "\r\n"},
        {"lone cr", "a\rb\r"},
        {"markup", "<entry key=\"x\">&amp;</entry> ]]>"},
        {std::string("nul\0key", 7), "v"},
        {"nul value", std::string("a\0b", 3)},
        {"bad utf-8", "\xff\xfe\xc3"},
        {"key with\r\nline ends\tand tab", "x"},
        {"", "empty key"},
        {"empty", ""},
    };
    for (auto& [k, v] : texts) ASSERT_TRUE(kv.setStringForKey(k, v));
    kv.setIntegerForKey("min", std::numeric_limits<int>::min());
    kv.setIntegerForKey("max", std::numeric_limits<int>::max());
    // The smallest positive double and the largest finite one. They are compared exactly below, so
    // the file needs enough digits to restore the same bits.
    kv.setDoubleForKey("tiny", 4.9e-324);
    kv.setDoubleForKey("big", 1.7976931348623157e308);
    // A refused value is reported by false and leaves no key behind, which the loop at the end
    // checks after reopening. The long text is a single byte over its limit.
    EXPECT_FALSE(kv.setFloatForKey("inf", std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(kv.setDoubleForKey("nan", std::nan("")));
    EXPECT_FALSE(kv.setStringForKey("huge", std::string(KeyValueStore::kMaxValueBytes + 1, 'x')));
    ASSERT_TRUE(kv.flush());
    kv.open(dir.string());
    EXPECT_EQ(kv.openState(), KeyValueStore::OpenState::Loaded);
    for (auto& [k, v] : texts) {
        auto got = kv.getValue(k);
        ASSERT_TRUE(got.has_value()) << k;
        EXPECT_EQ(got->asString(), v) << k;
    }
    EXPECT_EQ(kv.getIntegerForKey("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(kv.getIntegerForKey("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(kv.getDoubleForKey("tiny"), 4.9e-324);
    EXPECT_EQ(kv.getDoubleForKey("big"), 1.7976931348623157e308);
    // A double beyond float range reads as the default, never as a converted infinity.
    EXPECT_EQ(kv.getFloatForKey("big", 0.25f), 0.25f);
    for (const char* k : {"inf", "nan", "huge"}) EXPECT_FALSE(kv.getValue(k).has_value()) << k;
    fs::remove_all(dir);
}

TEST(StoreDamageTest, WritesGoThroughASymlinkAndStaleTemporariesAreRemoved) {
    fs::path dir = freshDir("link");
    fs::create_directories(dir / "real");
    // The link target is relative, so it is resolved from the folder that holds the link.
    fs::create_symlink("real/kv.xml", dir / KeyValueStore::kFileName);
    writeFile(dir / "real" / "kv.xml", kGood);
    // Left by flushes killed before their rename: this process's and a process that is gone.
    writeFile(dir / "real" / "kv.xml.tmp.2147483646", "stale");
    writeFile(dir / "real" / ("kv.xml.tmp." + std::to_string(::getpid())), "stale");
    // The ending is not a process id, so the store cannot know the file as its own and must leave
    // it.
    writeFile(dir / "real" / "kv.xml.tmp.notapid", "not ours");
    auto& kv = KeyValueStore::getInstance();
    kv.open(dir.string());
    EXPECT_EQ(kv.getIntegerForKey("coins"), 1234);
    // The first id is higher than Linux gives out, so its owner cannot be running. The file with
    // this process's own id is stale too, since no flush is under way while the store opens.
    EXPECT_FALSE(fs::exists(dir / "real" / "kv.xml.tmp.2147483646"));
    EXPECT_FALSE(fs::exists(dir / "real" / ("kv.xml.tmp." + std::to_string(::getpid()))));
    EXPECT_TRUE(fs::exists(dir / "real" / "kv.xml.tmp.notapid"));
    kv.setIntegerForKey("coins", 99);
    ASSERT_TRUE(kv.flush());
    // Renaming a new file onto the link itself would have replaced it with a plain file and left
    // the real one old.
    EXPECT_TRUE(fs::is_symlink(dir / KeyValueStore::kFileName));
    EXPECT_NE(readFile(dir / "real" / "kv.xml").find(">99<"), std::string::npos);
    fs::remove_all(dir);
}

TEST(StoreDamageTest, ABatchWritesOnceAndAnUnchangedStoreNotAtAll) {
    fs::path dir = freshDir("batch");
    auto& kv = KeyValueStore::getInstance();
    kv.open(dir.string());
    kv.beginBatch();
    for (int i = 0; i < 7; ++i) {
        kv.setIntegerForKey("k" + std::to_string(i), i);
        // Inside a batch a flush reports success without writing. Seven of them leave the count at
        // 0, and endBatch() does the one write.
        EXPECT_TRUE(kv.flush());
    }
    // The count has to begin at 0 with open(), as earlier tests may have flushed this same
    // instance.
    EXPECT_EQ(kv.writeCount(), 0u);
    EXPECT_TRUE(kv.endBatch());
    EXPECT_EQ(kv.writeCount(), 1u);
    // k0 already holds 0, so nothing has changed and the flush succeeds without touching the disk.
    kv.setIntegerForKey("k0", 0);
    EXPECT_TRUE(kv.flush());
    EXPECT_EQ(kv.writeCount(), 1u);
    kv.open(dir.string());
    EXPECT_EQ(kv.getIntegerForKey("k6"), 6);
    fs::remove_all(dir);
}

// The disk-full and kill -9 trials on a small tmpfs of their own.
class SmallDiskTest : public ::testing::Test {
  protected:
    // Mounting needs rights that an ordinary user lacks, so a failure skips the test. mounted_ is
    // set only after success, which keeps TearDown from unmounting something it did not mount.
    void SetUp() override {
        dir_ = freshDir("tmpfs");
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno)
                         << "); the disk-full trials need one";
        mounted_ = true;
    }
    void TearDown() override {
        // The disk has to be detached before the folder is removed, as a mount point in use cannot
        // be deleted. MNT_DETACH works even while a file on it is still open.
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    bool mounted_ = false;
};

TEST_F(SmallDiskTest, AFailedFlushIsReportedKeepsTheFileAndDoesNotPoisonLaterWrites) {
    auto& kv = KeyValueStore::getInstance();
    kv.open(dir_.string());
    kv.setIntegerForKey("coins", 1234);
    ASSERT_TRUE(kv.flush());
    // These bytes are the yardstick: the failed flush must leave the file exactly like this.
    std::string good = readFile(dir_ / KeyValueStore::kFileName);
    // Bigger than the disk: the flush fails and the value is not kept.
    kv.setStringForKey("lastOpened", std::string(300 * 1024, 'x'));
    // This change would fit on its own but shares the flush with the 300 KB text, so it fails
    // along with it.
    kv.setIntegerForKey("coins", 1);
    EXPECT_FALSE(kv.flush());
    EXPECT_EQ(readFile(dir_ / KeyValueStore::kFileName), good);
    // Memory goes back to the last saved state as a whole: coins is 1234 again and not 1, and the
    // large text is gone. If it stayed, every later flush would fail on it too.
    EXPECT_EQ(kv.getIntegerForKey("coins"), 1234);
    EXPECT_EQ(kv.getStringForKey("lastOpened"), "");
    // Later small writes succeed and no temporary file is left.
    kv.setIntegerForKey("coins", 1300);
    EXPECT_TRUE(kv.flush());
    // Reading from disk again shows that 1300 was really written and not just held in memory.
    kv.open(dir_.string());
    EXPECT_EQ(kv.getIntegerForKey("coins"), 1300);
    for (auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
}

// Killed at random moments while flushes keep filling the disk: every reopening reads a whole
// file with one generation of values, and the next start removes the killed flush's leftovers.
TEST_F(SmallDiskTest, KilledWhileTheDiskIsFullLeavesAWholeStore) {
    // The disk is not emptied between rounds, so a round starts from the store that the previous
    // one left.
    for (int round = 0; round < 10; ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto& kv = KeyValueStore::getInstance();
            kv.open(dir_.string());
            // Sizes climb over seven generations and start again. Generation 3 holds 50 * 2400 =
            // 120,000 bytes; writing generation 4 with 160,000 beside it needs 280,000, more than
            // the disk's 262,144. Generation 7 is tiny again and fits.
            for (int gen = 0;; ++gen) {
                // Some generations fit the disk, some do not.
                std::string v = std::to_string(gen) + std::string(size_t(gen % 7) * 800, 'x');
                for (int k = 0; k < 50; ++k) kv.setStringForKey("k" + std::to_string(k), v);
                kv.flush();
            }
        }
        ::usleep(static_cast<useconds_t>(2000 + round * 1500));
        ::kill(pid, SIGKILL);
        // The child must be reaped before the store opens: until then its id still exists, and its
        // temporary file could be taken for that of a running process.
        int status = 0;
        ::waitpid(pid, &status, 0);
        auto& kv = KeyValueStore::getInstance();
        kv.open(dir_.string());
        // The child was killed before a first flush finished, so there is no file to judge yet.
        if (kv.openState() == KeyValueStore::OpenState::Missing) continue;
        ASSERT_EQ(kv.openState(), KeyValueStore::OpenState::Loaded) << "round " << round;
        std::set<std::string> generations;
        for (int k = 0; k < 50; ++k) {
            std::string v = kv.getStringForKey("k" + std::to_string(k));
            // Every seventh generation has no x at all. find() then gives npos and substr()
            // returns the whole text, which is the number itself.
            generations.insert(v.substr(0, v.find('x')));
        }
        EXPECT_EQ(generations.size(), 1u) << "round " << round;
        // The open() above had to clear away the killed child's temporary file; left there, such
        // files would slowly use up the small disk.
        for (auto& e : fs::directory_iterator(dir_))
            EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
    }
}
