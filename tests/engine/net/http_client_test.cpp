// The HTTP client against a local server started by the test.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <condition_variable>
#include <thread>

#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"

namespace qe::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// A tiny PNG: 3 x 2 pixels, the first one red.
std::string pngBytes() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_ABGR8888);
    // The other five pixels are blue, so a decoder that swaps red and blue or starts at the wrong
    // pixel gives a different first pixel.
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    static_cast<uint32_t*>(s->pixels)[0] = SDL_MapRGBA(s->format, 255, 0, 0, 255);
    std::vector<char> buf(4096);
    SDL_RWops* rw = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
    // The last argument 0 keeps the stream open after saving, so its position can still be read as
    // the PNG's length. Closing it first would lose that number.
    IMG_SavePNG_RW(s, rw, 0);
    auto size = static_cast<size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return std::string(buf.data(), size);
}

// One thread accepts connections and each connection gets its own handler thread that answers a
// single request. The mutex guards stopping_, which the destructor sets and the other threads
// read. Only the accept thread appends to handlers_, so the destructor may walk that list once it
// has joined that thread.
class TestServer {
  public:
    // Port 0 lets the system pick a free port, which is then read back for url(). The thread
    // starts last, when the port and the picture are already in place for the handlers.
    TestServer() : acceptor_(ioc_, {asio::ip::make_address("127.0.0.1"), 0}), png_(pngBytes()) {
        port_ = acceptor_.local_endpoint().port();
        acceptThread_ = std::thread([this] { acceptLoop(); });
    }
    // The order matters: set the flag, wake handlers waiting in /slow, unblock accept, join the
    // accept thread, then join the handlers. Joining handlers earlier would race with acceptLoop
    // adding to the vector.
    ~TestServer() {
        {
            std::lock_guard lock(m_);
            stopping_ = true;
        }
        cv_.notify_all();
        // Wake the blocking accept with one last connection.
        boost::system::error_code ec;
        tcp::socket poke(ioc_);
        poke.connect({asio::ip::make_address("127.0.0.1"), port_}, ec);
        acceptThread_.join();
        for (auto& t : handlers_) t.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int requests() const { return requests_; }

  private:
    void acceptLoop() {
        for (;;) {
            tcp::socket s(ioc_);
            boost::system::error_code ec;
            acceptor_.accept(s, ec);
            {
                std::lock_guard lock(m_);
                // The destructor's wake-up connection ends here, because the flag was set before
                // it connected; no handler is started for it.
                if (ec || stopping_) return;
            }
            // A socket can only be moved, hence the init capture, and the lambda is mutable so
            // that it can move the socket on into serve.
            handlers_.emplace_back(
                [this, sock = std::move(s)]() mutable { serve(std::move(sock)); });
        }
    }

    void serve(tcp::socket s) {
        beast::flat_buffer buf;
        http::request<http::string_body> req;
        boost::system::error_code ec;
        http::read(s, buf, req, ec);
        // A connection that closes without a full request is not counted in requests_.
        if (ec) return;
        ++requests_;
        std::string target(req.target());
        http::response<http::string_body> res{http::status::ok, req.version()};
        if (target == "/hello") {
            res.body() = "hello";
        } else if (target == "/picture.png") {
            res.set(http::field::content_type, "image/png");
            res.body() = png_;
        } else if (target == "/slow") {
            std::unique_lock lock(m_);
            // Waits for shutdown or five seconds, whichever comes first. The tests use timeouts of
            // 300 and 200 ms, so the client gives up long before the socket closes.
            cv_.wait_for(lock, std::chrono::seconds(5), [this] { return stopping_; });
            return;  // never answers
        } else if (target == "/big" || target == "/stream") {
            res.body() = std::string(6 * 1024 * 1024, 'x');  // over the 5 MB cap
            if (target == "/stream") res.chunked(true);      // no length announced
        } else if (target == "/empty") {
            res.body() = "";
        } else if (target == "/to-file") {
            res.result(http::status::found);
            res.set(http::field::location, "file:///etc/hostname");
        } else if (target == "/to-hello") {
            res.result(http::status::found);
            res.set(http::field::location, url("/hello"));
        } else {
            res.result(http::status::not_found);
            res.body() = "no such page";
        }
        res.prepare_payload();
        // Errors go into ec and are ignored: a client may hang up in the middle of a large body,
        // and an exception leaving a handler thread would terminate the process.
        http::write(s, res, ec);
        s.shutdown(tcp::socket::shutdown_both, ec);
    }

    // Declared before the acceptor, which is constructed from it and must be destroyed first.
    asio::io_context ioc_;
    tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    std::string png_;
    std::thread acceptThread_;
    std::vector<std::thread> handlers_;
    std::mutex m_;
    std::condition_variable cv_;
    bool stopping_ = false;
    // Atomic because handler threads increment it while the test thread may read it.
    std::atomic<int> requests_{0};
};

// Holds copies of what the callback saw, so a test can check them after the response is gone. A
// width of 0 means that no texture came with the answer.
struct Answer {
    bool arrived = false, ok = false;
    long code = 0;
    std::string body, error, tag;
    std::thread::id thread;
    int width = 0, height = 0;
    uint32_t firstPixel = 0;
};

// Members are destroyed in reverse order, so the client goes away while the server is still
// running.
class HttpClientTest : public ::testing::Test {
  protected:
    // Runs whatever earlier tests left in the shared main-thread queue, so it does not get mixed
    // into this test.
    void SetUp() override { Director::getInstance().processMainThreadQueue(); }
    void TearDown() override { AutoreleasePool::current().drain(); }

    // Sends a request whose callback fills in the given Answer. The callback holds it by
    // reference, so the Answer has to stay alive until delivery; callers wait for it before
    // leaving the scope.
    HttpRequest* get(const std::string& url, const std::string& tag, Answer& a) {
        auto* r = HttpRequest::create();
        r->setUrl(url);
        r->setTag(tag);
        r->setResponseCallback([&a](HttpClient*, HttpResponse* resp) {
            a.arrived = true;
            a.ok = resp->isSucceed();
            a.code = resp->getResponseCode();
            a.body.assign(resp->getResponseData()->begin(), resp->getResponseData()->end());
            a.error = resp->getErrorBuffer();
            a.tag = resp->getHttpRequest()->getTag();
            a.thread = std::this_thread::get_id();
            if (Texture2D* t = resp->getTexture()) {
                a.width = t->getPixelsWide();
                a.height = t->getPixelsHigh();
                const auto& px = t->getPixels();
                // Packs the bytes with red highest, whatever the byte order of the machine: 255,
                // 0, 0, 255 becomes 0xFF0000FF.
                a.firstPixel =
                    uint32_t(px[0]) << 24 | uint32_t(px[1]) << 16 | uint32_t(px[2]) << 8 | px[3];
            }
        });
        client.send(r);
        return r;
    }
    // Runs the main-thread queue until the answer is there (at most a few seconds).
    static bool await(const Answer& a) {
        // Up to 1000 rounds of 5 ms, about five seconds. Callbacks run inside
        // processMainThreadQueue on this same thread, so arrived needs no lock.
        for (int i = 0; i < 1000 && !a.arrived; ++i) {
            Director::getInstance().processMainThreadQueue();
            if (!a.arrived) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return a.arrived;
    }
    // Waits for the client to finish without touching the main-thread queue, which leaves finished
    // answers undelivered. The first test depends on that.
    bool awaitIdle() {
        for (int i = 0; i < 1000 && client.pendingCount() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return client.pendingCount() == 0;
    }

    TestServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, AnswerArrivesOnTheMainThreadWithItsTag) {
    Answer a;
    get(server.url("/hello"), "17", a);
    ASSERT_TRUE(awaitIdle());
    EXPECT_FALSE(a.arrived);  // only the main-thread queue delivers it
    ASSERT_TRUE(await(a));
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.code, 200);
    EXPECT_EQ(a.body, "hello");
    EXPECT_EQ(a.tag, "17");
    EXPECT_EQ(a.thread, std::this_thread::get_id());
}

TEST_F(HttpClientTest, PicturesAreDecodedIntoATexture) {
    Answer a, redirected;
    get(server.url("/picture.png"), "3", a);
    get(server.url("/to-hello"), "4", redirected);
    ASSERT_TRUE(await(a));
    ASSERT_TRUE(await(redirected));
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.width, 3);
    EXPECT_EQ(a.height, 2);
    EXPECT_EQ(a.firstPixel, 0xFF0000FFu);  // red, opaque
    EXPECT_EQ(redirected.body, "hello");
    EXPECT_EQ(redirected.width, 0);  // not a picture
}

TEST_F(HttpClientTest, SlowServersTimeOut) {
    // The default is checked before it is shortened to 300 ms to keep the test quick.
    EXPECT_EQ(client.getTimeout(), std::chrono::seconds(10));
    client.setTimeout(std::chrono::milliseconds(300));
    Answer a;
    get(server.url("/slow"), "1", a);
    ASSERT_TRUE(await(a));
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.body.empty());
    // Leaves out the first letter so that both "Timed out" and "timed out" match.
    EXPECT_NE(a.error.find("imed out"), std::string::npos) << a.error;
}

TEST_F(HttpClientTest, BodiesOverTheCapAreDropped) {
    EXPECT_EQ(client.getMaxBodySize(), 5u * 1024 * 1024);
    for (const char* path : {"/big", "/stream"}) {
        Answer a;
        get(server.url(path), path, a);
        ASSERT_TRUE(await(a)) << path;
        EXPECT_FALSE(a.ok) << path;
        // The part received before the limit is not handed over either.
        EXPECT_TRUE(a.body.empty()) << path;
        EXPECT_NE(a.error.find("larger than"), std::string::npos) << path << ": " << a.error;
    }
}

TEST_F(HttpClientTest, FailedAndEmptyDownloadsHaveNoBody) {
    // Code 0 stands for no HTTP answer at all, as when nothing listens on the port. The 404 page
    // does carry text, yet the callback must see an empty body; /empty shows that an empty body
    // alone is not a failure.
    struct Case {
        std::string url;
        bool ok;
        long code;
    } cases[] = {
        {server.url("/missing"), false, 404},
        {server.url("/empty"), true, 200},
        {"http://127.0.0.1:1/nothing-listens", false, 0},
    };
    for (const Case& c : cases) {
        Answer a;
        get(c.url, "t", a);
        ASSERT_TRUE(await(a)) << c.url;
        EXPECT_EQ(a.ok, c.ok) << c.url;
        EXPECT_EQ(a.code, c.code) << c.url;
        EXPECT_TRUE(a.body.empty()) << c.url;
        // The error text is empty exactly when the request succeeded.
        EXPECT_EQ(a.ok, a.error.empty()) << c.url;
    }
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreFetched) {
    // The last entry has an accepted scheme but no host, and is refused with the same message as
    // the others.
    for (const char* url :
         {"file:///etc/hostname", "ftp://127.0.0.1/x", "javascript:alert(1)", "", "http://"}) {
        Answer a;
        get(url, "x", a);
        EXPECT_FALSE(a.arrived);  // answered later, like any other
        ASSERT_TRUE(await(a)) << url;
        EXPECT_FALSE(a.ok) << url;
        EXPECT_TRUE(a.body.empty()) << url;
        EXPECT_NE(a.error.find("only http and https"), std::string::npos) << url;
    }
    EXPECT_EQ(server.requests(), 0);
    // A redirect to another scheme is not followed either.
    Answer a;
    get(server.url("/to-file"), "r", a);
    // The first hop is an ordinary request that the server answers with 302; it is the file:
    // target that makes the whole request fail.
    ASSERT_TRUE(await(a));
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.body.empty());
    // The scheme is matched without regard to case, but both slashes are required. These checks
    // send nothing.
    EXPECT_TRUE(HttpClient::isFetchable("HTTPS://example.org/p.png"));
    EXPECT_FALSE(HttpClient::isFetchable("https:/example.org"));
}

TEST_F(HttpClientTest, AnswersOfAClientThatIsGoneAreDropped) {
    // Lives outside the inner scope, so a callback that comes too late writes to a live object and
    // fails the test visibly.
    Answer a;
    {
        HttpClient shortLived;
        shortLived.setTimeout(std::chrono::milliseconds(200));
        auto* r = HttpRequest::create();
        r->setUrl(server.url("/slow"));
        r->setResponseCallback([&a](HttpClient*, HttpResponse*) { a.arrived = true; });
        shortLived.send(r);
        auto* queued = HttpRequest::create();  // may still wait in the queue
        queued->setUrl(server.url("/hello"));
        queued->setResponseCallback([&a](HttpClient*, HttpResponse*) { a.arrived = true; });
        shortLived.send(queued);
    }
    // Keeps running the queue for about 100 ms, so an answer posted before or shortly after the
    // client's destruction would have its chance to show up.
    for (int i = 0; i < 20; ++i) {
        Director::getInstance().processMainThreadQueue();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(a.arrived);
}

// A fresh process whose first request is still being started when it exits: the exit must not
// find a worker inside libcurl or the TLS library while they clean up.
TEST(HttpClientExit, AProcessExitingWithARequestUnderWayExitsCleanly) {
    // The threadsafe style runs the test binary again for each child instead of only forking, so
    // the child does not inherit state that earlier tests set up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The outcome depends on timing, so one pass proves little; ten children are tried. Each exits
    // right after send and must return code 0.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EXIT(
            {
                auto* r = HttpRequest::create();
                r->setUrl("http://127.0.0.1:9/photo.png");
                HttpClient::getInstance()->send(r);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << i;
    }
}

}  // namespace
}  // namespace qe::test
