/*
 * Carries HTTP requests from the caller to a worker and the answers back to the main thread.
 * send() copies the request and the current limits into a Job and queues it; a worker in work()
 * takes it, run() does the blocking transfer and decodes a picture, and deliver() posts the result
 * to the director, where the response is built, the callback runs and the request is released.
 * mutex_ guards the queue, the running count and stop_, while stopFlag_ reaches transfers already
 * under way.
 */
#include "engine/net/HttpClient.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
// Plain declarations: the functions are called through pointers (opened on first use).
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/SharedLibrary.h"

namespace qe {

HttpRequest* HttpRequest::create() {
    auto* r = new HttpRequest();
    r->autorelease();
    return r;
}

// The texture is made on the first call that finds pixels. They are moved out and cleared whether
// or not that works, so a failed attempt is not repeated and later calls give nullptr.
Texture2D* HttpResponse::getTexture() {
    if (!texture_ && !pixels_.empty()) {
        auto* t = new Texture2D();
        if (t->initWithRGBA(std::move(pixels_), width_, height_)) texture_ = t;
        t->release();
        pixels_.clear();
    }
    return texture_.get();
}

namespace {

// Goes by the leading bytes alone, so a damaged picture can pass here and fail in decodePicture().
// Reading past the end gives 0, which matches no signature byte.
bool looksLikePicture(const std::vector<char>& b) {
    auto at = [&](size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0u; };
    if (at(0) == 0x89 && at(1) == 'P' && at(2) == 'N' && at(3) == 'G') return true;
    if (at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return true;
    if (at(0) == 'G' && at(1) == 'I' && at(2) == 'F' && at(3) == '8') return true;
    if (at(0) == 'B' && at(1) == 'M') return true;
    return b.size() > 12 && std::memcmp(b.data(), "RIFF", 4) == 0 &&
           std::memcmp(b.data() + 8, "WEBP", 4) == 0;
}

bool decodePicture(const std::vector<char>& body, std::vector<uint8_t>& rgba, int& w, int& h) {
    std::string reason;
    if (!pictureFits(reinterpret_cast<const uint8_t*>(body.data()), body.size(), reason)) {
        log("HTTP picture not decoded: %s", reason.c_str());
        return false;
    }
    // SDL reads straight from body without copying it, so body must stay unchanged until the load
    // is done. The 1 passed to IMG_Load_RW makes it close the stream even when it fails.
    SDL_RWops* rw = SDL_RWFromConstMem(body.data(), static_cast<int>(body.size()));
    if (!rw) return false;
    SDL_Surface* s = IMG_Load_RW(rw, 1);
    if (!s) return false;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    if (!c) return false;
    w = c->w;
    h = c->h;
    rgba.resize(size_t(w) * size_t(h) * 4);
    // Rows are copied one by one because the surface's pitch may exceed the packed row. A 3x2
    // picture fills 24 bytes, with row 1 at offset 12 whatever the pitch.
    for (int y = 0; y < h; ++y)
        std::memcpy(rgba.data() + size_t(y) * size_t(w) * 4,
                    static_cast<uint8_t*>(c->pixels) + y * c->pitch, size_t(w) * 4);
    SDL_FreeSurface(c);
    return true;
}

std::once_flag gCurlInit;

}  // namespace

// Owns copies of what the transfer needs, so the worker never reads the request itself, which the
// main thread may change meanwhile.
struct HttpClient::Job {
    HttpRequest* request = nullptr;  // retained on the main thread, released there
    HttpRequest::Type type = HttpRequest::Type::GET;
    std::string url;
    std::vector<char> data;
    std::vector<std::string> headers;
    std::chrono::milliseconds timeout{0}, connectTimeout{0};
    size_t maxBody = 0;
    const std::atomic<bool>* stop = nullptr;
    // Result.
    bool ok = false, oversize = false;
    long code = 0;
    std::vector<char> body;
    std::string error;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

namespace {

// Hands a finished job to the main thread, where its response is made and its callback runs.
void deliver(std::weak_ptr<HttpClient*> alive, std::shared_ptr<HttpClient::Job> job);
// Opens libcurl once; false when it cannot be loaded.
bool openCurl();

}  // namespace

namespace {
HttpClient* gProcessClient = nullptr;
}

HttpClient* HttpClient::getInstance() {
    static HttpClient* client = gProcessClient = new HttpClient();  // lives until the process ends
    return client;
}

bool HttpClient::isFetchable(const std::string& url) {
    size_t p = url.find("://");
    if (p == std::string::npos || p + 3 >= url.size()) return false;
    std::string scheme = url.substr(0, p);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return scheme == "http" || scheme == "https";
}

HttpClient::HttpClient(unsigned workers)
    : alive_(std::make_shared<HttpClient*>(this)), aliveWeak_(alive_) {
    std::call_once(gCurlInit, [] {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);  // before any worker decodes
    });
    // Threads start in the body, when the mutex, queue and flags they use already exist. Asking
    // for 0 workers gives 1.
    for (unsigned i = 0; i < std::max(1u, workers); ++i) threads_.emplace_back([this] { work(); });
}

// Jobs still queued are taken out first and handed on with an empty weak pointer, which releases
// their requests on the main thread without a callback. The join must end before the members go,
// since running jobs point at stopFlag_.
HttpClient::~HttpClient() {
    std::deque<std::unique_ptr<Job>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
    }
    alive_.reset();  // answers still on their way are dropped (their requests released)
    stopWorkers();
    for (auto& job : dropped) deliver({}, std::shared_ptr<Job>(std::move(job)));
}

// stop_ changes under the mutex so that a worker about to sleep cannot miss the wake-up. It is
// never cleared, so a stopped client does not resume; a second call finds no thread left to join.
void HttpClient::stopWorkers() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        stopFlag_.store(true);
    }
    cv_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

size_t HttpClient::pendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + running_;
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    // libcurl is opened and initialised here, on the caller's thread, before any worker uses
    // it (its global initialisation is not thread-safe). The exit handler registered after it
    // runs before the libraries it pulled in clean up, and stops the process-wide client's
    // workers so that none is inside them then.
    static const bool ready = [] {
        openCurl();
        std::atexit([] {
            if (gProcessClient) gProcessClient->stopWorkers();
        });
        return true;
    }();
    (void)ready;
    request->retain();
    auto job = std::make_unique<Job>();
    job->request = request;
    job->type = request->getRequestType();
    job->url = request->getUrl();
    job->data = request->getRequestData();
    job->headers = request->getHeaders();
    job->timeout = timeout_;
    // Connecting cannot be given longer than the whole: with a total of 3 s and the default 10 s
    // for connecting, the job gets 3 s.
    job->connectTimeout = std::min(connectTimeout_, timeout_);
    job->maxBody = maxBody_;
    job->stop = &stopFlag_;
    if (!isFetchable(job->url)) {
        // Answered like any failure: later, on the main thread.
        job->error = "refused: only http and https addresses are fetched";
        log("HttpClient: refused \"%s\"", job->url.c_str());
        deliver(aliveWeak_, std::shared_ptr<Job>(std::move(job)));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    cv_.notify_one();
}

void HttpClient::work() {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            // Counted in the same locked section as the pop, so pendingCount() never misses a job
            // between queue and transfer.
            ++running_;
        }
        // Runs unlocked; holding the mutex here would block send() and the other workers for the
        // whole transfer.
        run(*job);
        deliver(aliveWeak_, std::shared_ptr<Job>(std::move(job)));
        std::lock_guard lock(mutex_);
        --running_;
    }
}

namespace {

// The cap is tested before appending, so body may equal maxBody but never exceed it. With a cap of
// 1000 and 900 bytes held, a chunk of 100 is kept and one of 101 ends the transfer.
size_t onBody(char* data, size_t size, size_t n, void* user) {
    auto* job = static_cast<HttpClient::Job*>(user);
    size_t bytes = size * n;
    if (job->body.size() + bytes > job->maxBody) {
        job->oversize = true;
        return 0;  // aborts the transfer
    }
    job->body.insert(job->body.end(), data, data + bytes);
    return bytes;
}

// A nonzero result makes libcurl abort, so stopWorkers() need not wait for a slow server's
// time-out.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<HttpClient::Job*>(user)->stop->load() ? 1 : 0;
}

// The client is checked when the answer's turn comes on the main thread, not when it is queued. A
// callback that keeps the response must retain it, and the request is released last because the
// callback belongs to it.
void deliver(std::weak_ptr<HttpClient*> weak, std::shared_ptr<HttpClient::Job> job) {
    Director::getInstance().runOnMainThread([weak, job] {
        HttpRequest* req = job->request;
        if (auto client = weak.lock()) {
            auto* resp = new HttpResponse(req);
            resp->setResult(job->ok, job->code, std::move(job->body), std::move(job->error));
            resp->setDecodedImage(std::move(job->pixels), job->width, job->height);
            if (req->getResponseCallback()) req->getResponseCallback()(*client, resp);
            resp->release();
        }
        req->release();
    });
}

// libcurl, opened by the first transfer: a run that makes no request never loads it or the
// TLS, compression and name-resolution libraries it pulls in.
// clang-format off
#define QE_CURL_FUNCTIONS(X) \
    X(curl_global_init) \
    X(curl_easy_init) \
    X(curl_easy_setopt) \
    X(curl_easy_perform) \
    X(curl_easy_getinfo) \
    X(curl_easy_strerror) \
    X(curl_easy_cleanup) \
    X(curl_slist_append) \
    X(curl_slist_free_all)
// clang-format on

QE_FUNCTION_TABLE(Curl, QE_CURL_FUNCTIONS)

bool loadCurl(void* handle, Curl& c) {
    // findCurl must come first: it fills the pointer that the second half calls.
    return findCurl(handle, c) && c.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

const Curl* curl() {
    return openLibrary<Curl>("libcurl.so.4", loadCurl);
}

bool openCurl() {
    return curl() != nullptr;
}

}  // namespace

void HttpClient::run(Job& job) {
    const Curl* api = curl();
    if (!api) {
        job.error = "HTTP is not available: libcurl cannot be loaded";
        return;
    }
    CURL* c = api->curl_easy_init();
    if (!c) {
        job.error = "cannot start a transfer";
        return;
    }
    // Zeroed so that err[0] tells later whether libcurl wrote a message.
    char err[CURL_ERROR_SIZE] = {0};
    api->curl_easy_setopt(c, CURLOPT_URL, job.url.c_str());
    api->curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    api->curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    api->curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    api->curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api->curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    api->curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    api->curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(job.timeout.count()));
    api->curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                          static_cast<long>(job.connectTimeout.count()));
    // Catches a size the server announces; onBody() catches bodies that arrive without one.
    api->curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.maxBody));
    api->curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    api->curl_easy_setopt(c, CURLOPT_WRITEDATA, &job);
    api->curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    api->curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    api->curl_easy_setopt(c, CURLOPT_XFERINFODATA, &job);
    api->curl_easy_setopt(c, CURLOPT_USERAGENT, "Quintara/0.1");
    api->curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    if (job.type == HttpRequest::Type::POST) {
        api->curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so job.data must live until the transfer ends. The
        // explicit size lets the body hold zero bytes.
        api->curl_easy_setopt(c, CURLOPT_POSTFIELDS, job.data.data());
        api->curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                              static_cast<curl_off_t>(job.data.size()));
    }
    curl_slist* headers = nullptr;
    for (const auto& h : job.headers) headers = api->curl_slist_append(headers, h.c_str());
    if (headers) api->curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    CURLcode rc = api->curl_easy_perform(c);
    api->curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &job.code);
    // An error status is still CURLE_OK to libcurl, so both are tested: 204 succeeds, 404 fails.
    if (rc == CURLE_OK && job.code >= 200 && job.code < 300) {
        job.ok = true;
    } else {
        // Size comes first because the abort from onBody() would otherwise be reported as a write
        // error.
        if (job.oversize || rc == CURLE_FILESIZE_EXCEEDED)
            job.error = "the answer is larger than " + std::to_string(job.maxBody) + " bytes";
        else if (rc != CURLE_OK)
            job.error = err[0] ? err : api->curl_easy_strerror(rc);
        else
            job.error = "HTTP status " + std::to_string(job.code);
        job.body.clear();
    }
    // A picture that cannot be decoded leaves the request successful, with its body but no pixels.
    if (job.ok && looksLikePicture(job.body))
        decodePicture(job.body, job.pixels, job.width, job.height);
    if (headers) api->curl_slist_free_all(headers);
    api->curl_easy_cleanup(c);
}

}  // namespace qe
