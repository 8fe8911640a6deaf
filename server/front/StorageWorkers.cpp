/*
 * Runs storage jobs on their own threads: one reader and at least one writer, each with its own
 * storage, domain and queue. A key always maps to the same writer, so writes sharing a key run in
 * queue order. A writer groups waiting jobs into one batch and releases their answers and pushes
 * only once the batch has ended. Reads go to the reader unless a write on their key is still
 * pending, when they queue behind it on the writer. Finishing drains the queues before the threads
 * are joined.
 */
#include "front/StorageWorkers.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quintara::server {

namespace {

// The most jobs a writer takes per round: 300 waiting jobs go as 128, 128 and 44 if no more
// arrive.
constexpr std::size_t kMaxBatch = 128;

using Sent = std::vector<std::function<void(Fanout&)>>;

// The fan-out a worker's domain sees: what it sends is held with the job that sent it and
// handed to the real fan-out (on the event loop) once the job's batch is durable. Queues
// belong to the event loop: a worker never takes part in matchmaking.
class HeldFanout final : public Fanout {
  public:
    explicit HeldFanout(const std::string& processId) : id_(processId) {}
    void into(Sent* sent) { sent_ = sent; }
    void push(Id player, const std::string& message) override {
        // The closure holds copies because it runs after the job has returned, when the caller's
        // string may be gone.
        hold([player, message](Fanout& f) { f.push(player, message); });
    }
    void setDelivery(Delivery) override {}
    const std::string& processId() const override { return id_; }
    void toProcess(const std::string& process, const std::string& message) override {
        hold([process, message](Fanout& f) { f.toProcess(process, message); });
    }
    void toOthers(const std::string& message) override {
        hold([message](Fanout& f) { f.toOthers(message); });
    }
    void setProcessHandler(ProcessHandler) override {}
    std::vector<std::string> enqueue(int, const std::string&) override { return {}; }
    bool dequeue(int, const std::string&) override { return false; }

  private:
    void hold(std::function<void(Fanout&)> f) {
        // With no list set, between rounds for example, a send is dropped.
        if (sent_) sent_->push_back(std::move(f));
    }
    const std::string id_;
    Sent* sent_ = nullptr;
};

}  // namespace

// One thread and what it works with. `lock` guards only `queue` and `stopping` and is not held
// while jobs run, so adding a job never waits for storage.
struct StorageWorkers::Worker {
    struct Item {
        Request work;
        Post where;
        std::function<void()> done;  // once the job's writes are committed or dropped
    };

    // Declaration order matters from here to `domain`: the context is built from the storage and
    // the fan-out, and the domain from the context, so each must exist before the next.
    std::unique_ptr<Storage> storage;
    const bool batches;  // a writer; a reader runs each job on its own
    HeldFanout fanout;
    Context ctx;
    Domain domain;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Item> queue;
    bool stopping = false;
    std::thread thread;

    Worker(std::unique_ptr<Storage> s, const Context& main, bool writer)
        : storage(std::move(s)),
          batches(writer),
          fanout(main.fanout.processId()),
          ctx{*storage, fanout, main.settings, main.layout, main.now},
          domain(ctx) {}

    void add(Item item) {
        {
            std::lock_guard<std::mutex> hold(lock);
            queue.push_back(std::move(item));
        }
        wake.notify_one();
    }

    void stop() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        wake.notify_one();
        // A worker whose thread was never started, or was already joined, passes through here
        // without harm.
        if (thread.joinable()) thread.join();
    }

    void run(Fanout& mainFanout, const Post& toLoop) {
        while (true) {
            std::vector<Item> batch;
            {
                std::unique_lock<std::mutex> hold(lock);
                wake.wait(hold, [this] { return stopping || !queue.empty(); });
                // Checked instead of `stopping`, so a stopping worker first carries out everything
                // still queued.
                if (queue.empty()) return;
                while (!queue.empty() && batch.size() < (batches ? kMaxBatch : 1)) {
                    batch.push_back(std::move(queue.front()));
                    queue.pop_front();
                }
            }
            // Index i means the same job in `batch`, `thens`, `sent` and `settled`.
            std::vector<Then> thens(batch.size());
            std::vector<Sent> sent(batch.size());
            // Jobs whose own statement failed: they keep that answer and leave the batch.
            std::vector<bool> settled(batch.size(), false);
            // Starts as a success because the reader never ends a batch: its jobs then count as
            // kept and their answers go out without a fault.
            Outcome<Done> committed = Done{};
            for (int attempt = 0; attempt < 2; ++attempt) {
                // A batch that cannot begin is spoiled from the start: every operation in it
                // is refused at once, and each job still answers.
                if (batches) storage->beginBatch();
                // batch.size() stands for "no culprit". With three jobs where job 1 fails a
                // statement, culprit becomes 1, the batch does not commit, and the second attempt
                // runs only jobs 0 and 2.
                std::size_t culprit = batch.size();
                for (std::size_t i = 0; i < batch.size(); ++i) {
                    if (settled[i]) continue;
                    // Drops what the first attempt sent, otherwise a rerun job would push
                    // everything twice.
                    sent[i].clear();
                    fanout.into(&sent[i]);
                    const std::int64_t errors = storage->errorCount();
                    // A job can run twice, so it must have no effects beyond its storage and
                    // fan-out that a repeat would double.
                    thens[i] = batch[i].work(domain);
                    // Only the first job to raise the count is blamed, since later errors may
                    // merely follow from the batch it spoiled. A job that refuses without a
                    // storage error is never a culprit.
                    if (culprit == batch.size() && storage->errorCount() != errors) culprit = i;
                }
                fanout.into(nullptr);
                if (!batches) break;
                committed = storage->endBatch();
                // A failed commit with no job to blame is not tried again, as there is nothing to
                // leave out.
                if (committed || culprit == batch.size()) break;
                // One job's failed statement spoiled the others: they run once more without
                // it (a fault that stays, a full disk say, fails them all then).
                settled[culprit] = true;
                sent[culprit].clear();
            }
            const Fault* failed = committed ? nullptr : &committed.fault();
            for (std::size_t i = 0; i < batch.size(); ++i) {
                // Must come after the batch has ended: released earlier, a read on the same key
                // could go to the reader and miss a write not yet committed.
                if (batch[i].done) batch[i].done();
                // A settled job keeps its own answer even if the rest failed; its pushes were
                // cleared above, so none go out for it.
                const bool kept = !failed || settled[i];
                if (kept && !sent[i].empty())
                    toLoop([&mainFanout, s = std::move(sent[i])] {
                        for (const auto& f : s) f(mainFanout);
                    });
                if (!thens[i]) continue;
                std::optional<Fault> fault;
                if (!kept) fault = *failed;
                // The fault is copied into the closure because `committed` belongs to this round
                // and may be gone when the answer runs.
                batch[i].where([then = std::move(thens[i]), fault = std::move(fault)] {
                    then(fault ? &*fault : nullptr);
                });
            }
        }
    }
};

StorageWorkers::StorageWorkers(Context& main, Post toLoop)
    : main_(main), toLoop_(std::move(toLoop)) {}

Outcome<std::unique_ptr<StorageWorkers>> StorageWorkers::start(const Open& open, int writers,
                                                               Context& main, Post toLoop) {
    std::unique_ptr<StorageWorkers> out(new StorageWorkers(main, std::move(toLoop)));
    // Worker 0 is the reader, the rest are writers: 3 gives four workers, and 0 still gives one
    // writer, so the modulo on writers_.size() never divides by zero.
    for (int i = 0; i <= std::max(1, writers); ++i) {
        auto storage = open();
        if (!storage) return storage.fault();
        auto w = std::make_unique<Worker>(std::move(storage.value()), main, i > 0);
        if (i == 0)
            out->reader_ = std::move(w);
        else
            out->writers_.push_back(std::move(w));
    }
    // Threads start only after every storage has opened, so a failed open returns with none
    // running. The raw `self` stays valid because returning `out` moves the pointer, not the
    // object.
    for (Worker* w : [&] {
             std::vector<Worker*> all{out->reader_.get()};
             for (auto& writer : out->writers_) all.push_back(writer.get());
             return all;
         }())
        w->thread =
            std::thread([w, self = out.get()] { w->run(self->main_.fanout, self->toLoop_); });
    return out;
}

StorageWorkers::~StorageWorkers() {
    // Joins the threads while the members they use, such as the key counts, still exist.
    finish();
}

void StorageWorkers::write(std::uint64_t key, Request work, Post where) {
    {
        std::lock_guard<std::mutex> hold(keysLock_);
        // Counted before the job is queued, so a read arriving in between already goes to the
        // writer.
        ++writing_[key];
    }
    auto done = [this, key] {
        std::lock_guard<std::mutex> hold(keysLock_);
        // Two pending writes on key 7 count 2, then 1, and reads keep following them until the
        // entry is erased. Erasing at zero matters because readOnly() tests for the entry, not its
        // value.
        if (--writing_[key] == 0) writing_.erase(key);
    };
    writers_[key % writers_.size()]->add({std::move(work), std::move(where), std::move(done)});
}

void StorageWorkers::readOnly(std::uint64_t key, Request work, Post where) {
    bool behindAWrite = false;
    {
        std::lock_guard<std::mutex> hold(keysLock_);
        behindAWrite = writing_.count(key) > 0;
    }
    // The empty last field means a read is not counted, so it never sends later reads to a writer.
    if (behindAWrite)
        writers_[key % writers_.size()]->add({std::move(work), std::move(where), {}});
    else
        reader_->add({std::move(work), std::move(where), {}});
}

void StorageWorkers::add(std::uint64_t key, Job job) {
    // A Job sees only the storage, and its answer always goes to the loop; request() and lookup()
    // let the caller choose where.
    write(
        key, [job = std::move(job)](Domain& d) { return job(d.ctx.storage); }, toLoop_);
}

void StorageWorkers::read(std::uint64_t key, Job job) {
    readOnly(
        key, [job = std::move(job)](Domain& d) { return job(d.ctx.storage); }, toLoop_);
}

void StorageWorkers::request(std::uint64_t key, Request work, Post where) {
    write(key, std::move(work), std::move(where));
}

void StorageWorkers::lookup(std::uint64_t key, Request work, Post where) {
    readOnly(key, std::move(work), std::move(where));
}

void StorageWorkers::finish() {
    // May be called again, as the destructor does. Nothing may be added afterwards, since no
    // thread is left to take it.
    for (auto& w : writers_) w->stop();
    if (reader_) reader_->stop();
}

std::int64_t StorageWorkers::errorCount() const {
    std::int64_t n = reader_ ? reader_->storage->errorCount() : 0;
    for (const auto& w : writers_) n += w->storage->errorCount();
    return n;
}

}  // namespace quintara::server
