/*
 * Serves one picture from memory over the loopback address. One thread accepts connections and
 * hands each to a thread of its own, which reads a single request, counts it, waits if it is held,
 * answers and closes. The mutex guards the flags and counts that these threads share with the
 * test.
 */
#pragma once
// A local HTTP server for player photos: "/photo/<n>.png" answers a picture at once,
// "/hold/<n>.png" once release() is called, anything else 404; requests are counted by path.
// Asio uses std::exchange without including <utility> itself.
// clang-format off
#include <utility>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
// clang-format on
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace secondary_testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// `picture`: the file served as every photo.
class PhotoServer {
  public:
    // Port 0 lets the system pick a free port. The acceptor is already listening when the thread
    // starts, so url() works as soon as the constructor returns.
    explicit PhotoServer(const std::string& picture)
        : acceptor_(ioc_, {asio::ip::make_address("127.0.0.1"), 0}) {
        std::ifstream in(picture, std::ios::binary);
        png_.assign(std::istreambuf_iterator<char>(in), {});
        port_ = acceptor_.local_endpoint().port();
        thread_ = std::thread([this] { acceptLoop(); });
    }
    ~PhotoServer() {
        {
            std::lock_guard lock(m_);
            stopping_ = true;
            // Held requests must be let go as well, or joining their threads would never end.
            released_ = true;
        }
        cv_.notify_all();
        boost::system::error_code ec;
        tcp::socket poke(ioc_);
        // accept() blocks, so a throwaway connection wakes it; the loop then sees stopping_ and
        // returns.
        poke.connect({asio::ip::make_address("127.0.0.1"), port_}, ec);
        // Joined first, because this thread is the one that adds to handlers_; afterwards the list
        // can be walked without a lock.
        thread_.join();
        for (auto& t : handlers_) t.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::map<std::string, int> requests() const {
        std::lock_guard lock(m_);
        return requests_;
    }
    int total() const {
        int n = 0;
        for (auto& [path, count] : requests()) n += count;
        return n;
    }
    // The flag is never cleared, so after one call later "/hold/" requests are answered at once
    // too.
    void release() {
        {
            std::lock_guard lock(m_);
            released_ = true;
        }
        cv_.notify_all();
    }
    bool hasPicture() const { return !png_.empty(); }

  private:
    void acceptLoop() {
        for (;;) {
            tcp::socket s(ioc_);
            boost::system::error_code ec;
            acceptor_.accept(s, ec);
            {
                std::lock_guard lock(m_);
                if (ec || stopping_) return;
            }
            handlers_.emplace_back(
                [this, sock = std::move(s)]() mutable { serve(std::move(sock)); });
        }
    }
    void serve(tcp::socket s) {
        beast::flat_buffer buf;
        http::request<http::string_body> req;
        boost::system::error_code ec;
        http::read(s, buf, req, ec);
        if (ec) return;
        const std::string target(req.target());
        {
            std::lock_guard lock(m_);
            // Counted before any waiting, so a test can see that a held request has arrived;
            // requests answered with 404 count too.
            ++requests_[target];
        }
        http::response<http::string_body> res{http::status::ok, req.version()};
        if (target.rfind("/hold/", 0) == 0) {
            std::unique_lock lock(m_);
            // Waiting gives up the mutex, so other requests can still be counted and release() can
            // set the flag.
            cv_.wait(lock, [this] { return released_; });
        }
        if (target.rfind("/photo/", 0) == 0 || target.rfind("/hold/", 0) == 0) {
            res.set(http::field::content_type, "image/png");
            res.body() = png_;
        } else {
            res.result(http::status::not_found);
        }
        res.prepare_payload();
        http::write(s, res, ec);
        s.shutdown(tcp::socket::shutdown_both, ec);
    }

    // Declared before the acceptor, which is built on it and must be destroyed first.
    asio::io_context ioc_;
    tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    std::string png_;
    std::thread thread_;
    std::vector<std::thread> handlers_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool stopping_ = false, released_ = false;
    std::map<std::string, int> requests_;
};

}  // namespace secondary_testing
