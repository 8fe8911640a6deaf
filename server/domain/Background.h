// Storage work off the event loop, as the domain sees it: a job runs on a storage worker
// with the worker's own connection, grouped with the jobs that arrived with it into one
// durable commit, and answers what the event loop does once that commit is done (or
// failed: then nothing of the job was kept); a job that only reads answers at once. Jobs
// with the same key run in the order they were added. A match credit, the use of a paid
// power-up and the stored row a move needs go here, so that no commit holds up the relay
// of every other match.
#pragma once

#include <cstdint>
#include <functional>

#include "storage/Storage.h"

namespace quintara::server {

class Background {
  public:
    // Runs on the event loop once the job's batch is durable (`failed` null) or was rolled
    // back (`failed` the reason). May be empty.
    using Then = std::function<void(const Fault* failed)>;
    using Job = std::function<Then(Storage&)>;

    virtual ~Background() = default;
    // A job that may write: in a group commit, after the jobs of its key added before.
    virtual void add(std::uint64_t key, Job job) = 0;
    // A job that only reads: it answers at once from what is durable, after the writes of
    // its key added before.
    virtual void read(std::uint64_t key, Job job) = 0;
    // Failed storage operations of the workers since the start.
    virtual std::int64_t errorCount() const = 0;
};

}  // namespace quintara::server
