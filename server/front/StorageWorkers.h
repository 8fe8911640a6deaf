// The storage workers: every request and domain job that touches the database runs here,
// never on the event loop. SQLite has one writer; PostgreSQL a few, each with its own
// connection, a job going to the writer of its key so that one player's work keeps its
// order. A writer takes every job waiting (up to a bound) as one batch, runs them in order
// inside one transaction (Storage::beginBatch) and commits once: writes that arrive
// together share one fsync. Only then are the jobs' pushes handed to the fan-out and their
// answers posted where each asked. A job whose own statement fails answers that failure and
// the others run again without it; a batch that still fails answers every job in it with
// the fault, and nothing of it was kept. Work that only reads goes to a reader with a
// connection of its own and answers at once, from what is durable (never from a batch not
// yet committed), unless a write with the same key is still under way: then it waits behind
// that write. finish() runs what is queued and stops.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "domain/Background.h"
#include "front/Api.h"

namespace quintara::server {

class StorageWorkers final : public Background {
  public:
    using Post = std::function<void(std::function<void()>)>;
    using Open = std::function<Outcome<std::unique_ptr<Storage>>()>;
    // A request carried out with the worker's own domain (its storage, pushes held back
    // until the commit).
    using Request = std::function<Then(Domain&)>;

    // `writers` writers and a reader, each with a connection from `open`; pushes go to
    // `main`'s fan-out and domain jobs answer through `toLoop`.
    static Outcome<std::unique_ptr<StorageWorkers>> start(const Open& open, int writers,
                                                          Context& main, Post toLoop);
    ~StorageWorkers() override;

    void add(std::uint64_t key, Job job) override;
    void read(std::uint64_t key, Job job) override;
    // `where` runs the answer (the connection's strand). A lookup only reads.
    void request(std::uint64_t key, Request work, Post where);
    void lookup(std::uint64_t key, Request work, Post where);
    void finish();
    std::int64_t errorCount() const override;

    struct Worker;

  private:
    StorageWorkers(Context& main, Post toLoop);
    void write(std::uint64_t key, Request work, Post where);
    void readOnly(std::uint64_t key, Request work, Post where);

    Context& main_;
    Post toLoop_;
    std::vector<std::unique_ptr<Worker>> writers_;
    std::unique_ptr<Worker> reader_;
    std::mutex keysLock_;
    std::unordered_map<std::uint64_t, int> writing_;  // writes under way, by key
};

}  // namespace quintara::server
