#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContentServer/Fault.h"

namespace tools {

// A local HTTP server for tests, the demo and benchmarks: serves the files of
// one folder on 127.0.0.1 and fails on request with scripted faults.
//
// GET (or HEAD) "/a/b.bin" answers 200 with the exact bytes of <root>/a/b.bin;
// the query string plays no part in the lookup. A path that would leave the
// folder ("..", an absolute path, a NUL, a symbolic link leading out) answers
// 403, a missing file or a folder 404, another method 405.
//
// Every method may be called from any thread, also while the server runs.
// Requests are served on the server's own threads, one per connection, with
// TCP_NODELAY (keep-alive requests on loopback would otherwise wait for delayed
// acknowledgements). The server is down while stopped: connections to its port are refused.
class ContentServer {
public:
    struct RequestRecord {
        std::string method;
        // Decoded, without the query string: "/a/b.bin".
        std::string path;
        // As sent, query string included: "/a/b.bin?t=1".
        std::string target;
        std::chrono::steady_clock::time_point time;
        // The client's port: the requests of one connection share it.
        int clientPort = 0;
    };
    using RequestListener = std::function<void(const RequestRecord&)>;

    // Does not listen yet. Port 0 asks for an ephemeral port at the first Start.
    // Throws std::filesystem::filesystem_error when the root folder does not exist.
    explicit ContentServer(std::filesystem::path root, int port = 0);
    // Stops the server.
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Listens on 127.0.0.1 and returns once connections are accepted. The first
    // Start binds the constructor's port (or an ephemeral one); a Start after a
    // Stop binds that same port again, so Stop then Start is the server going
    // down and coming back. Does nothing while running. Throws
    // std::runtime_error when the port cannot be bound.
    void Start();
    // Closes the listening socket and every open connection (a stalled request
    // gets no answer), waits for the serving threads and returns promptly.
    // Faults and the request log are kept. The port stays held (PortHold) until
    // the next Start: connections are refused, and no other server is given it.
    // Does nothing while stopped. Must not be called from the request listener.
    void Stop();
    bool IsRunning() const;
    // The bound port; 0 before the first Start.
    int Port() const;
    // "http://127.0.0.1:<port>".
    std::string BaseUrl() const;

    // Scripted faults. Paths are URL paths as decoded from the request
    // ("/a.txt"; a missing leading "/" is added); the empty prefix matches every
    // path. A fault on the exact path wins over prefix faults, the longest
    // matching prefix over shorter ones. Setting a fault replaces the one of the
    // same path (or prefix); replacing or clearing a Stall fault releases the
    // requests it holds.
    void SetFault(std::string path, Fault fault);
    void SetPrefixFault(std::string prefix, Fault fault);
    void ClearFault(std::string path);
    void ClearPrefixFault(std::string prefix);
    void ClearFaults();

    // Latency as a phone network has it, on top of any fault. An answer delay
    // holds every answer that long after its request has arrived; a connection
    // delay holds every new connection that long before its first request is
    // read, as a handshake would (a reused connection does not pay it). Zero,
    // the default, is none. Stopping the server cuts a delay short.
    void SetAnswerDelay(std::chrono::milliseconds delay);
    void SetConnectionDelay(std::chrono::milliseconds delay);

    // Every request received, in arrival order (recorded before any fault
    // applies), and how many of them had the path (leading "/" added as above).
    std::vector<RequestRecord> Requests() const;
    std::size_t RequestCount(std::string path) const;
    void ClearRequests();

    // Called at each request's arrival on its serving thread, so concurrently
    // for concurrent connections. Set while stopped.
    void SetRequestListener(RequestListener listener);

private:
    class Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace tools
