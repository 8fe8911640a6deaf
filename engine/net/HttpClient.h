#pragma once
// HTTP on worker threads with libcurl. Only http and https addresses are fetched (redirects
// too); every request has a total time-out (10 s) and a body cap (5 MB). Answers, failed ones
// included, reach the request's callback on the main thread through the director's queue, in
// the HttpResponse, with the request and its tag. Pictures are decoded on the worker.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

namespace qe {

class HttpClient {
  public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};
    static constexpr size_t kDefaultMaxBody = 5 * 1024 * 1024;

    // The process-wide client. Its workers stop when the process exits, so that no transfer
    // runs library code while the process tears its globals down.
    static HttpClient* getInstance();

    explicit HttpClient(unsigned workers = 2);
    // Stops the workers; answers not yet delivered are dropped.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues the request (retained until its answer is delivered).
    void send(HttpRequest* request);

    void setTimeout(std::chrono::milliseconds total) { timeout_ = total; }
    std::chrono::milliseconds getTimeout() const { return timeout_; }
    void setTimeoutForConnect(int seconds) { connectTimeout_ = std::chrono::seconds(seconds); }
    void setTimeoutForRead(int seconds) { timeout_ = std::chrono::seconds(seconds); }
    void setMaxBodySize(size_t bytes) { maxBody_ = bytes; }
    size_t getMaxBodySize() const { return maxBody_; }
    // Requests queued or running.
    size_t pendingCount() const;

    // Only http:// and https:// (any letter case).
    static bool isFetchable(const std::string& url);

    struct Job;

    // Ends the transfers in progress and joins the workers; answers not yet delivered stay
    // queued (or on the director's queue).
    void stopWorkers();

  private:
    void work();
    void run(Job& job);

    std::vector<std::thread> threads_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<Job>> queue_;
    size_t running_ = 0;
    bool stop_ = false;
    std::atomic<bool> stopFlag_{false};  // read by transfers in progress
    std::chrono::milliseconds timeout_ = kDefaultTimeout;
    std::chrono::milliseconds connectTimeout_{kDefaultTimeout};
    size_t maxBody_ = kDefaultMaxBody;
    // Delivered answers check that the client still exists; the weak copy is what the workers read.
    std::shared_ptr<HttpClient*> alive_;
    const std::weak_ptr<HttpClient*> aliveWeak_;
};

}  // namespace qe
