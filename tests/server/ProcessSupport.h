// Child processes for the server tests: the real quintara-server on a free port (read back
// from its --port-file) and redis-server, killed at the end whatever happens; an HTTP request
// helper; and a device that signs in and keeps its WebSocket open.
#pragma once

#include <fcntl.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quintara::server::test_support {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// A loopback port nobody listens on right now.
inline unsigned short freePort() {
    net::io_context ioc;
    tcp::acceptor a(ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    return a.local_endpoint().port();
}

// A child process, killed and reaped when this goes away.
class Child {
  public:
    explicit Child(std::vector<std::string> args) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a killed test
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

  private:
    pid_t pid_ = -1;
};

// redis-server on a free loopback port, without persistence; `url` is empty when it did not
// start. kill() ends it (SIGKILL) and start() starts it again on the same port.
class RedisServer {
  public:
    static bool installed() { return std::system("command -v redis-server >/dev/null") == 0; }
    explicit RedisServer(const std::filesystem::path& dir) : port_(freePort()), dir_(dir) {
        start();
    }
    unsigned short port() const { return port_; }
    const std::string& url() const { return url_; }
    void kill() { child_.reset(); }
    // False when it did not answer within 5 s.
    bool start() {
        child_ = std::make_unique<Child>(std::vector<std::string>{
            "redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "",
            "--appendonly", "no", "--dir", dir_.string()});
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            net::io_context ioc;
            tcp::socket s(ioc);
            beast::error_code ec;
            s.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_), ec);
            if (ec) continue;
            url_ = "redis://127.0.0.1:" + std::to_string(port_);
            return true;
        }
        return false;
    }

  private:
    unsigned short port_;
    std::filesystem::path dir_;
    std::unique_ptr<Child> child_;
    std::string url_;
};

class ServerProcess {
  public:
    // `db` empty: a SQLite file in `dir`. `extra`: more command-line arguments.
    explicit ServerProcess(const std::filesystem::path& dir, std::string db = "",
                           std::vector<std::string> extra = {}) {
        if (db.empty()) db = "sqlite:" + (dir / "q.db").string();
        const std::string portFile = (dir / ("port-" + std::to_string(++started_))).string();
        std::vector<std::string> args = {"quintara-server", "--listen", "127.0.0.1:0", "--db", db,
                                         "--port-file",     portFile};
        args.insert(args.end(), extra.begin(), extra.end());
        const std::string log = (dir / ("server-" + std::to_string(started_) + ".log")).string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a killed test
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(QUINTARA_SERVER_BINARY, argv.data());
            ::_exit(127);
        }
        for (int i = 0; i < 100 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream in(portFile);
            in >> port_;
        }
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    unsigned short port() const { return port_; }
    pid_t pid() const { return pid_; }
    // kill -9, and waits for the end.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // SIGTERM, then the exit status (-1 when it did not stop within 10 s).
    int terminate() {
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    unsigned short port_ = 0;
    static inline int started_ = 0;
};

inline http::response<http::string_body> request(unsigned short port, http::verb verb,
                                                 const std::string& target, const std::string& body,
                                                 const std::string& token = "") {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req(verb, target, 11);
    req.set(http::field::host, "127.0.0.1");
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    req.body() = body;
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    beast::error_code ec;
    http::read(stream, buffer, res, ec);
    if (ec) res.result(http::status::unknown);  // no answer is not a default 200
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    return res;
}

// The value of the metric `name` in the process's /metrics; -1 when it is not there.
inline double metric(unsigned short port, const std::string& name) {
    const std::string text = request(port, http::verb::get, "/metrics", "").body();
    const auto at = text.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + name.size() + 2);
}

// Asks `ws` (connected to a server) for the socket of `token`: the status of the answer (101
// when it opened), 0 when none came within 10 s.
inline int upgrade(net::io_context& ioc, websocket::stream<tcp::socket>& ws,
                   const std::string& token) {
    ws.next_layer().set_option(tcp::no_delay(true));
    ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& req) {
        req.set(http::field::authorization, "Bearer " + token);
    }));
    websocket::response_type answer;
    bool answered = false;
    ws.async_handshake(answer, "127.0.0.1", "/v1/socket", [&](beast::error_code ec) {
        answered = !ec || ec == websocket::error::upgrade_declined;
    });
    ioc.restart();
    ioc.run_for(std::chrono::seconds(10));
    if (!ioc.stopped()) {
        ws.next_layer().cancel();
        ioc.restart();
        ioc.run();
    }
    return answered ? answer.result_int() : 0;
}

// The status an upgrade to the socket of `token` on `port` is answered with (see upgrade).
inline int upgradeStatus(unsigned short port, const std::string& token) {
    net::io_context ioc;
    websocket::stream<tcp::socket> ws(ioc);
    beast::error_code ec;
    ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
    return ec ? 0 : upgrade(ioc, ws, token);
}

struct Device {
    std::string token;
    net::io_context ioc;
    websocket::stream<tcp::socket> ws{ioc};

    // Signs in on `port` and opens the socket there, or on `socketPort` when given; throws
    // when the socket does not open within 10 s.
    Device(unsigned short port, const std::string& id, unsigned short socketPort = 0) {
        auto res = request(port, http::verb::post, "/v1/sign-in",
                           R"({"deviceId":")" + id + R"(","name":")" + id + R"("})");
        rapidjson::Document doc;
        doc.Parse(res.body().c_str());
        token = doc["token"].GetString();
        ws.next_layer().connect(
            tcp::endpoint(net::ip::make_address("127.0.0.1"), socketPort ? socketPort : port));
        const int status = upgrade(ioc, ws, token);
        if (status != 101)
            throw std::runtime_error("the socket was answered " + std::to_string(status));
    }
    void send(const std::string& text) { ws.write(net::buffer(text)); }
    // The next message of `type`, skipping others (profile pushes).
    rapidjson::Document next(const std::string& type) {
        for (int i = 0; i < 20; ++i) {
            rapidjson::Document doc = receive();
            if (!doc.IsObject()) return {};
            if (doc.HasMember("type") && doc["type"].GetString() == type) return doc;
        }
        return {};
    }
    // The next message, whatever it is; not an object when none came within 5 s.
    rapidjson::Document receive() {
        beast::flat_buffer buffer;
        bool done = false, failed = false;
        ws.async_read(buffer, [&](beast::error_code ec, std::size_t) {
            done = true;
            failed = static_cast<bool>(ec);
        });
        ioc.restart();
        ioc.run_for(std::chrono::seconds(5));
        if (!done) {
            ws.next_layer().cancel();
            ioc.restart();
            ioc.run();
            return {};
        }
        if (failed) return {};
        rapidjson::Document doc;
        doc.Parse(beast::buffers_to_string(buffer.data()).c_str());
        if (std::getenv("QUINTARA_TEST_TRACE"))
            std::fprintf(stderr, "%s <- %s\n", token.substr(0, 6).c_str(),
                         beast::buffers_to_string(buffer.data()).c_str());
        return doc;
    }
};

}  // namespace quintara::server::test_support
