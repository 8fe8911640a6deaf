#pragma once
// The room records the server has not answered yet, kept in a file of the data folder so that
// a move made just before the game quit (or was killed) is sent again, with its own action
// id, after the next launch signs in. The file is written on a thread of its own after every
// change, whole (a temporary file, fsync, rename), so the caller never waits for the disk; it
// is removed once nothing is left in it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace services {

namespace net {
class Worker;
}

class OutboxFile {
  public:
    struct Entry {
        std::string actionId, method, target, body;
    };

    explicit OutboxFile(std::string path);
    // Writes what is left, at once.
    ~OutboxFile();
    OutboxFile(const OutboxFile&) = delete;
    OutboxFile& operator=(const OutboxFile&) = delete;

    // What the file holds from before (kept until removed); an entry or a file that is not
    // understood is dropped with a log line.
    std::vector<Entry> load();
    void add(Entry entry);
    void remove(const std::string& actionId);

    // Whether a request is one the file keeps: a room record (POST .../match/records).
    static bool keeps(const std::string& method, const std::string& target);
    // The text of the file for `entries`, and the entries of a text (the ones understood).
    static std::string format(const std::vector<Entry>& entries);
    static std::vector<Entry> parse(const std::string& text, std::string& problem);

  private:
    void changed();
    void write();

    const std::string path_;
    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t changes_ = 0, written_ = 0;  // under mutex_
    std::unique_ptr<net::Worker> writer_;      // last: stops before the rest goes
};

// 1 to 64 letters, digits, '.', '_' or '-': what the server takes as an action id.
bool validActionId(const std::string& id);

}  // namespace services
