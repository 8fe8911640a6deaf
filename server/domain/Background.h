// Writes that nobody waits for, done off the event loop: a worker thread with its own
// storage connection runs them in order, and hands their follow-up (the pushes) back to
// the event loop through `post`. A match credit at the end of a real-time match goes
// here, so that its durable commit does not hold up every other match's relay. finish()
// runs what is queued and stops; nothing queued is dropped.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "storage/Storage.h"

namespace quintara::server {

class Background {
  public:
    using Post = std::function<void(std::function<void()>)>;
    // `work` runs on the worker with the worker's storage and answers what the event loop
    // does next.
    using Job = std::function<std::function<void()>(Storage&)>;

    Background(std::unique_ptr<Storage> storage, Post post)
        : storage_(std::move(storage)), post_(std::move(post)), worker_([this] { run(); }) {}
    ~Background() { finish(); }

    void add(Job job) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    void finish() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (worker_.joinable()) worker_.join();
    }

    std::int64_t errorCount() const { return storage_->errorCount(); }

  private:
    void run() {
        while (true) {
            Job job;
            bool follow = false;
            {
                std::unique_lock<std::mutex> hold(lock_);
                wake_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
                follow = !stopping_;  // once stopping, the event loop is gone
            }
            auto then = job(*storage_);
            if (then && follow) post_(std::move(then));
        }
    }

    std::unique_ptr<Storage> storage_;
    Post post_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace quintara::server
