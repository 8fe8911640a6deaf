// The storage workers: every request and domain job that touches the database runs here,
// never on the event loop. SQLite has one worker (one writer); PostgreSQL a few, each with
// its own connection, a job going to the worker of its key so that one player's work keeps
// its order. A worker takes every job waiting (up to a bound) as one batch, runs them in
// order inside one transaction (Storage::beginBatch) and commits once: writes that arrive
// together share one fsync. Only then are the jobs' pushes handed to the fan-out and their
// answers posted where each asked. A job whose own statement fails answers that failure and
// the others run again without it; a batch that still fails answers every job in it with
// the fault, and nothing of it was kept. finish() runs what is queued and stops.
#pragma once

#include <functional>
#include <memory>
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

    // `count` workers, each with a connection from `open`; pushes go to `main`'s fan-out and
    // domain jobs answer through `toLoop`.
    static Outcome<std::unique_ptr<StorageWorkers>> start(const Open& open, int count,
                                                          Context& main, Post toLoop);
    ~StorageWorkers() override;

    void add(std::uint64_t key, Job job) override;
    // `where` runs the answer (the connection's strand).
    void request(std::uint64_t key, Request work, Post where);
    void finish();
    std::int64_t errorCount() const override;

    struct Worker;

  private:
    StorageWorkers(Context& main, Post toLoop);
    Context& main_;
    Post toLoop_;
    std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace quintara::server
