/*
 * Keeps a list of unanswered room-record requests in memory and mirrors it to one JSON file. Each
 * change raises a counter under the mutex and posts a job; the job copies the list, does the disk
 * work without the lock, then notes which count it stored. Text read back at load is checked entry
 * by entry, and a list that had to be trimmed is written again. Load comes before the first add,
 * because it replaces the list in memory.
 */
#include "services/server/Outbox.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "engine/base/Log.h"
#include "services/net/JsonText.h"
#include "services/net/Worker.h"
#include "services/server/ServerJava.h"

namespace services {
namespace {

constexpr std::size_t kMaxFileBytes = 1 << 20;
constexpr std::size_t kMaxBodyBytes = 16384;  // the server's own bound of a body
constexpr std::size_t kMaxEntries = 256;

}  // namespace

// A POST to /v1/rooms/{id}/match/records, the room id being what the game names it by.
bool OutboxFile::keeps(const std::string& method, const std::string& target) {
    static const std::string head = "/v1/rooms/", tail = "/match/records";
    // The two parts take 10 and 14 characters, so a target needs at least 25.
    // "/v1/rooms/match/records" has 23 and passes both tests below by sharing a slash; without
    // this check the length in substr would wrap around.
    if (method != "POST" || target.size() <= head.size() + tail.size() ||
        !target.starts_with(head) || !target.ends_with(tail))
        return false;
    const std::string room = target.substr(head.size(), target.size() - head.size() - tail.size());
    // No '/' or '?' gets through, so the id is a single path segment; '%' admits url-encoded ids.
    // The unsigned char matters because isalnum is undefined for negative values.
    return std::all_of(room.begin(), room.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '%' || c == '-' || c == '_' || c == '.' || c == '~';
    });
}

bool validActionId(const std::string& id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '_' || c == '-';
    });
}

OutboxFile::OutboxFile(std::string path)
    : path_(std::move(path)), writer_(std::make_unique<net::Worker>()) {}

OutboxFile::~OutboxFile() {
    // The writer goes first, so that the last write has no other thread beside it; it returns at
    // once if the newest change is already stored.
    writer_.reset();
    write();
}

// The key names must match those parse reads, or files already on disk lose their records.
std::string OutboxFile::format(const std::vector<Entry>& entries) {
    net::JsonText out;
    out.object().key("records").array();
    for (const Entry& e : entries)
        out.object()
            .key("actionId")
            .str(e.actionId)
            .key("method")
            .str(e.method)
            .key("target")
            .str(e.target)
            .key("body")
            .str(e.body)
            .endObject();
    return out.endArray().endObject().text() + "\n";
}

// `problem` is set only when something was dropped; load takes an empty one to mean the text was
// fully understood.
std::vector<OutboxFile::Entry> OutboxFile::parse(const std::string& text, std::string& problem) {
    std::vector<Entry> out;
    rapidjson::Document d;
    if (!net::readJson(text, d) || !d.IsObject() || !d.HasMember("records") ||
        !d["records"].IsArray()) {
        problem = "it is not a JSON object with a \"records\" list";
        return out;
    }
    std::size_t dropped = 0;
    for (const auto& r : d["records"].GetArray()) {
        Entry e{net::textOf(r, "actionId"), net::textOf(r, "method"), net::textOf(r, "target"),
                net::textOf(r, "body")};
        // Of entries sharing an action id the first stays, since each is compared with those
        // already accepted.
        const bool whole = validActionId(e.actionId) && keeps(e.method, e.target) &&
                           !e.body.empty() && e.body.size() <= kMaxBodyBytes &&
                           out.size() < kMaxEntries &&
                           std::none_of(out.begin(), out.end(),
                                        [&](const Entry& o) { return o.actionId == e.actionId; });
        if (whole)
            out.push_back(std::move(e));
        else
            ++dropped;
    }
    if (dropped) problem = std::to_string(dropped) + " of its records are not understood";
    return out;
}

std::vector<OutboxFile::Entry> OutboxFile::load() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return {};
    std::string text;
    text.assign(std::istreambuf_iterator<char>(in), {});
    std::string problem;
    std::vector<Entry> found;
    // An oversized file is not parsed: `found` stays empty, and the write that follows removes the
    // file.
    if (text.size() > kMaxFileBytes)
        problem = "it is larger than " + std::to_string(kMaxFileBytes) + " bytes";
    else
        found = parse(text, problem);
    if (!problem.empty())
        qe::log("The unsent room records in %s were partly dropped: %s", path_.c_str(),
                problem.c_str());
    std::lock_guard lock(mutex_);
    entries_ = found;
    if (!problem.empty()) changed();  // the file keeps only what was understood
    return found;
}

void OutboxFile::add(Entry entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    changed();
}

void OutboxFile::remove(const std::string& actionId) {
    std::lock_guard lock(mutex_);
    const auto before = entries_.size();
    std::erase_if(entries_, [&](const Entry& e) { return e.actionId == actionId; });
    if (entries_.size() != before) changed();
}

// Under mutex_. The writer takes the newest state: changes made meanwhile are written once.
void OutboxFile::changed() {
    ++changes_;
    writer_->post([this] { write(); });
}

// The writer's thread (the destructor's once it has stopped).
void OutboxFile::write() {
    std::vector<Entry> entries;
    std::uint64_t version = 0;
    {
        std::lock_guard lock(mutex_);
        // After three quick adds the first job may store count 3; the other two then find nothing
        // to do.
        if (written_ == changes_) return;
        entries = entries_;
        version = changes_;
    }
    bool kept = true;
    if (entries.empty())
        kept = ::unlink(path_.c_str()) == 0 || errno == ENOENT;
    else
        kept = writeWhole(path_, format(entries));
    if (!kept) {
        qe::log("Cannot keep the unsent room records in %s", path_.c_str());
        return;  // the next change tries again
    }
    std::lock_guard lock(mutex_);
    // The copied count, not the current one: a change made during the disk work leaves the two
    // unequal, so its own job still writes.
    written_ = version;
}

}  // namespace services
