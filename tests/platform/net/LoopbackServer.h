#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace platform::net {

// Byte i is i modulo 251: a period that no piece size divides.
inline std::string CountingBody(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(i % 251);
    return body;
}

// An HTTP(S) server on 127.0.0.1 (ephemeral port) for the client's tests, with
// one route per behaviour under test:
//   /hello             "hello world"
//   /empty             200 with an empty body
//   /status/<n>        status n, body "oops"
//   /stall             holds the answer until Release() (or the server ends)
//   /cut-length        announces 1000 bytes, sends 100, closes
//   /cut-chunked       chunked, one 100-byte chunk, closes without the last chunk
//   /slow              "0123456789" in ten chunks 20 ms apart
//   /gather/<n>        waits until GatherCount() requests are inside at once
//                      (or 30 s passed), then answers n
//   /hops/<n>          302 to /hops/<n-1>; /hops/0 is "hello world"
//   /moved/<status>    that 3xx status with the Location /hello
//   /loop/a, /loop/b   302 to each other
//   /no-location       302 without a Location, body "moved"
//   /redirect?to=<a>   302 with the Location <a>
//   /bytes/<n>         n bytes "x" with a Content-Length
//   /chunked/<n>       n bytes "x" in chunks of 16 KiB, no length announced
//   /counting/<n>      n bytes CountingBody(n), whose pattern shows a lost,
//                      repeated or misplaced piece, with a Content-Length
//   /target...         the request target as it arrived, raw
// BodyBytesSent() counts the bytes that /chunked answers wrote.
class LoopbackServer {
public:
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>(),
                            std::string scheme = "http")
        : _server(std::move(server)), _scheme(std::move(scheme)) {
        // Enough workers for every concurrent test request to be served at once.
        _server->new_task_queue = [] { return new httplib::ThreadPool(64); };
        _server->set_keep_alive_timeout(1);
        _server->set_logger([this](const httplib::Request& request, const httplib::Response&) {
            std::lock_guard lock(_mutex);
            _clientPorts.insert(request.remote_port);
        });
        // Called on the listening socket only; accepted sockets inherit the
        // option. Without it each keep-alive answer waits for a delayed ACK.
        _server->set_socket_options([this](socket_t socket) {
            const int on = 1;
            setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            _listenSocket = socket;
        });
        AddRoutes();
        _port = _server->bind_to_any_port("127.0.0.1");
        // httplib listens with a backlog of 5: a burst of connections beyond it
        // waits a second for SYN retries. Listening again widens the queue.
        listen(_listenSocket, SOMAXCONN);
        _thread = std::thread([this] { _server->listen_after_bind(); });
        while (!_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~LoopbackServer() {
        Release();
        _server->stop();
        _thread.join();
    }

    std::string Url(const std::string& path) const {
        return _scheme + "://127.0.0.1:" + std::to_string(_port) + path;
    }

    // Lets every stalled answer go.
    void Release() {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

    // Distinct client connections that have completed a request.
    std::size_t ConnectionCount() const {
        std::lock_guard lock(_mutex);
        return _clientPorts.size();
    }

    std::size_t BodyBytesSent() const { return _bodyBytesSent; }

    void SetGatherCount(int count) {
        std::lock_guard lock(_mutex);
        _gatherCount = count;
    }
    // True when the awaited number of /gather requests were inside at once.
    bool Gathered() const {
        std::lock_guard lock(_mutex);
        return _gathered;
    }

private:
    void AddRedirectRoutes() {
        _server->Get(R"(/hops/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            const int left = std::stoi(request.matches[1]);
            if (left == 0)
                response.set_content("hello world", "text/plain");
            else
                response.set_redirect("/hops/" + std::to_string(left - 1));
        });
        _server->Get(R"(/moved/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_redirect("/hello", std::stoi(request.matches[1]));
            response.set_content("moved", "text/plain");
        });
        _server->Get("/loop/a", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/loop/b");
        });
        _server->Get("/loop/b", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/loop/a");
        });
        _server->Get("/no-location", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_content("moved", "text/plain");
        });
        _server->Get("/redirect", [](const httplib::Request& request, httplib::Response& response) {
            response.set_redirect(request.get_param_value("to"));
        });
    }

    void AddSizeRoutes() {
        _server->Get(R"(/bytes/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::string(std::stoul(request.matches[1]), 'x'),
                                 "application/octet-stream");
        });
        _server->Get(R"(/counting/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(CountingBody(std::stoul(request.matches[1])), "application/octet-stream");
        });
        _server->Get(
            R"(/chunked/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
                const std::size_t total = std::stoul(request.matches[1]);
                response.set_chunked_content_provider(
                    "application/octet-stream", [this, total](std::size_t offset, httplib::DataSink& sink) {
                        if (offset >= total) {
                            sink.done();
                            return true;
                        }
                        const std::string chunk(std::min<std::size_t>(16 * 1024, total - offset), 'x');
                        _bodyBytesSent += chunk.size();
                        return sink.write(chunk.data(), chunk.size());
                    });
            });
        _server->Get(R"(/target.*)", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.target, "text/plain");
        });
    }

    void AddRoutes() {
        AddRedirectRoutes();
        AddSizeRoutes();
        _server->Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello world", "text/plain");
        });
        _server->Get("/empty", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("", "text/plain");
        });
        _server->Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            response.set_content("oops", "text/plain");
        });
        _server->Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(_mutex);
            _changed.wait_for(lock, std::chrono::seconds(30), [this] { return _released; });
            response.set_content("late", "text/plain");
        });
        _server->Get("/cut-length", [](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(1000, "application/octet-stream",
                                          [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              if (offset > 0)
                                                  return false;
                                              const std::string part(100, 'x');
                                              sink.write(part.data(), part.size());
                                              return true;
                                          });
        });
        _server->Get("/cut-chunked", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream",
                                                  [](std::size_t offset, httplib::DataSink& sink) {
                                                      if (offset > 0)
                                                          return false;
                                                      const std::string part(100, 'x');
                                                      sink.write(part.data(), part.size());
                                                      return true;
                                                  });
        });
        _server->Get("/slow", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                    if (offset == 10) {
                        sink.done();
                        return true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    const char digit = static_cast<char>('0' + offset);
                    sink.write(&digit, 1);
                    return true;
                });
        });
        _server->Get(R"(/gather/(\d+))",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         std::unique_lock lock(_mutex);
                         ++_inside;
                         if (_inside >= _gatherCount)
                             _gathered = true;
                         _changed.notify_all();
                         _changed.wait_for(lock, std::chrono::seconds(30), [this] { return _gathered; });
                         --_inside;
                         response.set_content(request.matches[1], "text/plain");
                     });
    }

    std::unique_ptr<httplib::Server> _server;
    std::string _scheme;
    socket_t _listenSocket = -1;
    int _port = 0;
    std::thread _thread;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _released = false;
    std::set<int> _clientPorts;
    int _gatherCount = 0;
    int _inside = 0;
    bool _gathered = false;
    std::atomic<std::size_t> _bodyBytesSent = 0;
};

}  // namespace platform::net
