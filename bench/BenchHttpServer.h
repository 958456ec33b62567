#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// A loopback HTTP server for the client benches:
//   /small   a two-byte body
//   /delay   the same body after 100 ms
//   /stall   holds the answer until the server ends
//   /large   LargeBytes bytes in chunks, no length announced
class BenchHttpServer {
public:
    static constexpr auto Delay = std::chrono::milliseconds(100);
    static constexpr std::size_t LargeBytes = 200'000'000;

    BenchHttpServer() {
        _server.new_task_queue = [] { return new httplib::ThreadPool(128); };
        _server.set_keep_alive_max_count(1000000);
        // Called on the listening socket only; accepted sockets inherit it.
        // Without it every keep-alive answer waits ~40 ms for a delayed ACK.
        _server.set_socket_options([this](socket_t socket) {
            const int on = 1;
            setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            _listenSocket = socket;
        });
        _server.Get("/small", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("ok", "text/plain");
        });
        _server.Get("/delay", [](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(Delay);
            response.set_content("ok", "text/plain");
        });
        _server.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(_mutex);
            _ended.wait_for(lock, std::chrono::seconds(60), [this] { return _ending; });
            response.set_content("late", "text/plain");
        });
        _server.Get("/large", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= LargeBytes) {
                        sink.done();
                        return true;
                    }
                    static const std::string chunk(64 * 1024, 'x');
                    return sink.write(chunk.data(), std::min(chunk.size(), LargeBytes - offset));
                });
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        // httplib's backlog of 5 would make a burst of connections wait for SYN retries.
        listen(_listenSocket, SOMAXCONN);
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~BenchHttpServer() {
        {
            std::lock_guard lock(_mutex);
            _ending = true;
            _ended.notify_all();
        }
        _server.stop();
        _thread.join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    httplib::Server _server;
    socket_t _listenSocket = -1;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _ended;
    bool _ending = false;
};
