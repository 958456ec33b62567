/*
 * Serves files below a root folder over HTTP on the loopback address and can spoil answers by
 * rule. Each connection has its own thread; a request is recorded, matched with a rule, optionally
 * delayed and then answered from the rule or the file. One mutex guards rules, records and the
 * stopping flag, and one condition variable wakes stalled or delayed requests. A second mutex
 * serialises Start and Stop, where the order of steps matters because Stop waits for all
 * connection threads.
 */
#include "ContentServer/ContentServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ContentServer/PortHold.h"

namespace tools {

namespace {

constexpr const char* Host = "127.0.0.1";
constexpr const char* ContentType = "application/octet-stream";

// Gives paths the form requests have, so "a.txt" and "/a.txt" name the same file.
std::string UrlPath(std::string path) {
    if (!path.starts_with('/'))
        path.insert(path.begin(), '/');
    return path;
}

// The empty prefix stays empty: it matches every path.
std::string RuleKey(bool prefix, std::string path) {
    // An empty exact path becomes "/" instead.
    return prefix && path.empty() ? path : UrlPath(std::move(path));
}

// Respond answers Missing with 404 and Outside with 403.
enum class Lookup { Found, Missing, Outside };

// Where a decoded request path leads inside the (canonical) root folder.
Lookup LookUp(const std::filesystem::path& root, const std::string& urlPath, std::filesystem::path& file) {
    // A NUL character would end the path early in system calls, so the file opened could differ
    // from the path checked.
    if (!urlPath.starts_with('/') || urlPath.find('\0') != std::string::npos)
        return Lookup::Outside;
    std::filesystem::path relative(urlPath.substr(1));
    // "//etc/x" leaves "/etc/x" after the first slash is removed, and appending an absolute path
    // would replace the root altogether.
    if (relative.is_absolute())
        return Lookup::Outside;
    // Refuses ".." even where it would stay inside, as in "/a/../b.txt".
    for (const auto& part : relative)
        if (part == "..")
            return Lookup::Outside;

    std::error_code error;
    // Fails when the path does not exist, which is the usual way to Missing.
    auto resolved = std::filesystem::canonical(root / relative, error);
    if (error)
        return Lookup::Missing;
    // Symbolic links may point anywhere; only what resolves inside is served.
    if (std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end()).first != root.end())
        return Lookup::Outside;
    // A folder counts as missing, so there are no listings.
    if (!std::filesystem::is_regular_file(resolved, error))
        return Lookup::Missing;
    file = std::move(resolved);
    return Lookup::Found;
}

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    // The input stream is what counts here: an empty file sets the fail bit on the output stream,
    // as nothing was inserted, yet correctly gives an empty string.
    if (stream.bad())
        return std::nullopt;
    return std::move(bytes).str();
}

// Shuts down every connection accepted on the port, so that serving threads
// waiting on an idle keep-alive connection (httplib waits out its keep-alive
// timeout of seconds) or on a request line return at once. Called once the
// listening socket is closed: every connected socket of this process bound to
// the port is then one of the server's.
void ShutDownConnections(int port) {
    std::error_code error;
    // On Linux this folder has one entry for each open descriptor of the process, named by its
    // number.
    std::filesystem::directory_iterator entries("/proc/self/fd", error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string name = entries->path().filename().string();
        int fd = -1;
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc())
            continue;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        // Fails for descriptors that are not sockets. A client in this process has a different
        // local port, so it is passed over.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != port)
            continue;
        sockaddr_in peer{};
        length = sizeof peer;
        // Fails for a socket that is not connected.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            continue;
        // Shuts down without closing: the serving thread still owns the descriptor, and closing it
        // here could let its number be reused under that thread.
        shutdown(fd, SHUT_RDWR);
    }
}

// A thread per connection instead of httplib's fixed pool: a serving thread
// stays with its connection while it is kept alive, stalled or slow, and a
// fixed pool would leave further connections waiting for seconds.
class ConnectionThreads : public httplib::TaskQueue {
public:
    // `greet` runs on each connection's thread before its first request is read.
    explicit ConnectionThreads(std::function<void()> greet) : _greet(std::move(greet)) {}

    void enqueue(std::function<void()> work) override {
        std::lock_guard lock(_mutex);
        // Clears away ended threads at each new connection, so they do not pile up while the
        // server runs.
        JoinFinished();
        // Shared between thread and list entry, because the entry itself moves when the vector
        // grows.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        _threads.push_back({std::thread([this, work = std::move(work), finished] {
                                _greet();
                                work();
                                *finished = true;
                            }),
                            finished});
    }

    // Called by httplib once the listening socket is closed.
    void shutdown() override {
        // Joining under the lock cannot deadlock, as the connection threads do not take this
        // mutex. It does wait for stalled requests, so Stop has to wake them.
        std::lock_guard lock(_mutex);
        for (auto& connection : _threads)
            connection.thread.join();
        _threads.clear();
    }

private:
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    // Needs _mutex held. The flag is set as the thread's last step, so the join hardly waits.
    void JoinFinished() {
        std::erase_if(_threads, [](Connection& connection) {
            if (!*connection.finished)
                return false;
            connection.thread.join();
            return true;
        });
    }

    std::function<void()> _greet;
    std::mutex _mutex;
    std::vector<Connection> _threads;
};

}  // namespace

class ContentServer::Impl {
public:
    // Raises an error if the root does not exist. LookUp compares resolved paths with the root
    // part by part, so the root must be canonical too.
    Impl(std::filesystem::path root, int port) : _root(std::filesystem::canonical(root)), _port(port) {}

    void Start();
    void Stop();
    bool IsRunning() const { return _running; }
    int Port() const { return _port; }

    void SetFault(bool prefix, std::string path, Fault fault);
    void ClearFault(bool prefix, std::string path);
    void ClearFaults();

    std::vector<RequestRecord> Requests() const;
    std::size_t RequestCount(const std::string& path) const;
    void ClearRequests();
    // To be set before Start: connection threads read the listener without a lock.
    void SetRequestListener(RequestListener listener) { _listener = std::move(listener); }
    void SetAnswerDelay(std::chrono::milliseconds delay) { _answerDelay = delay; }
    void SetConnectionDelay(std::chrono::milliseconds delay) { _connectionDelay = delay; }

private:
    // Held by shared pointer, since a request may still be using a rule that has left the table.
    struct Rule {
        Fault fault;
        // Uses left; no value means unlimited.
        std::optional<int> remaining;
        // Set when the rule is cleared or replaced; ends its stalls.
        bool released = false;
    };
    using Rules = std::map<std::string, std::shared_ptr<Rule>>;

    httplib::Server::HandlerResponse Handle(const httplib::Request& request, httplib::Response& response);
    void Respond(const httplib::Request& request, httplib::Response& response, std::shared_ptr<Rule> rule);
    // With _mutex held: the rule for the path, counted as applied once.
    std::shared_ptr<Rule> TakeRule(const std::string& path);
    // False when the server stops first.
    bool WaitForRelease(const Rule& rule);
    bool WaitUnlessStopping(std::chrono::milliseconds delay);

    const std::filesystem::path _root;
    std::atomic<int> _port;
    std::atomic<bool> _running = false;
    RequestListener _listener;
    // Atomic, so both delays can be changed while requests are being served.
    std::atomic<std::chrono::milliseconds> _answerDelay{};
    std::atomic<std::chrono::milliseconds> _connectionDelay{};

    // Guards the members down to _portHold. Request handlers must not take it, because Stop holds
    // it while waiting for them.
    std::mutex _lifecycleMutex;
    std::unique_ptr<httplib::Server> _http;
    std::thread _listenThread;
    std::atomic<bool> _listenEnded = false;
    int _listenSocket = -1;
    // While stopped, so that the restart finds the port free.
    std::optional<PortHold> _portHold;

    // Guards the members below it; mutable so that the const readers can lock it.
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _stopping = false;
    Rules _exactRules;
    Rules _prefixRules;
    std::vector<RequestRecord> _requests;
    std::map<std::string, std::size_t> _counts;
};

void ContentServer::Impl::Start() {
    std::lock_guard lifecycle(_lifecycleMutex);
    // Starting a running server does nothing.
    if (_http)
        return;

    auto http = std::make_unique<httplib::Server>();
    // Called for the listening socket only; Linux accepted sockets inherit
    // TCP_NODELAY from it. SO_REUSEADDR (not httplib's SO_REUSEPORT, which
    // would let a second server share the port) lets a restart bind the port
    // while old connections linger in TIME_WAIT.
    http->set_socket_options([this](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // Kept because the backlog is raised on this socket after binding.
        _listenSocket = socket;
    });
    http->new_task_queue = [this] {
        // httplib takes ownership of the returned queue.
        return new ConnectionThreads([this] {
            if (auto delay = _connectionDelay.load(); delay.count() > 0)
                WaitUnlessStopping(delay);
        });
    };
    // Answering before routing means that each request httplib has parsed passes through Handle,
    // whatever its method or path.
    http->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return Handle(request, response);
    });

    int port = _port;
    // Must come before binding, as the hold occupies the port.
    _portHold.reset();
    if (port == 0)
        port = http->bind_to_any_port(Host);
    else if (!http->bind_to_port(Host, port))
        port = -1;
    if (port <= 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(_port));
    // httplib listens with a backlog of 5; a burst of parallel connections
    // beyond it would wait a second for SYN retransmission.
    ::listen(_listenSocket, SOMAXCONN);
    // With port 0 the system chose a free one. Storing it makes a restart bind the same port, so
    // URLs handed out earlier stay valid.
    _port = port;

    {
        std::lock_guard lock(_mutex);
        // Reset before the listening thread starts, or waits in the new run would end at once.
        _stopping = false;
    }
    _listenEnded = false;
    _listenThread = std::thread([this, server = http.get()] {
        server->listen_after_bind();
        // Ends the wait below if listening fails straight away; otherwise that loop would not
        // finish.
        _listenEnded = true;
    });
    // httplib's stop only takes effect once its accept loop runs.
    while (!http->is_running() && !_listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Assigned last, so a failed bind leaves the server stopped and Start can be called again.
    _http = std::move(http);
    _running = true;
}

void ContentServer::Impl::Stop() {
    std::lock_guard lifecycle(_lifecycleMutex);
    if (!_http)
        return;

    // Closes the listening socket first, which ShutDownConnections relies on.
    _http->stop();
    ShutDownConnections(_port);
    // Stalls end only now, so that none answers on a connection still open.
    {
        std::lock_guard lock(_mutex);
        // Changed under the mutex so that a thread between testing its condition and going to
        // sleep cannot miss the wake-up.
        _stopping = true;
    }
    _changed.notify_all();
    // Returns once httplib has shut down its task queue, which joins the connection threads. After
    // that nothing uses the server object, and it can be destroyed.
    _listenThread.join();
    _http.reset();
    _running = false;
    _portHold.emplace(_port);
}

void ContentServer::Impl::SetFault(bool prefix, std::string path, Fault fault) {
    // A fault to be applied zero times or fewer is the same as no fault.
    if (fault.times && *fault.times <= 0)
        return ClearFault(prefix, std::move(path));
    {
        std::lock_guard lock(_mutex);
        auto& slot = (prefix ? _prefixRules : _exactRules)[RuleKey(prefix, std::move(path))];
        // Requests stalled by the old rule go on and get the file; the new rule does not apply to
        // them. The slot is empty for a path without a rule.
        if (slot)
            slot->released = true;
        slot = std::make_shared<Rule>(Rule{fault, fault.times});
    }
    _changed.notify_all();
}

void ContentServer::Impl::ClearFault(bool prefix, std::string path) {
    {
        std::lock_guard lock(_mutex);
        auto& rules = prefix ? _prefixRules : _exactRules;
        auto rule = rules.find(RuleKey(prefix, std::move(path)));
        if (rule == rules.end())
            return;
        // A stalled request holds its own reference to the rule, so it can still read this flag
        // after the erase.
        rule->second->released = true;
        rules.erase(rule);
    }
    _changed.notify_all();
}

void ContentServer::Impl::ClearFaults() {
    {
        std::lock_guard lock(_mutex);
        for (auto* rules : {&_exactRules, &_prefixRules}) {
            for (auto& [path, rule] : *rules)
                rule->released = true;
            rules->clear();
        }
    }
    _changed.notify_all();
}

std::vector<ContentServer::RequestRecord> ContentServer::Impl::Requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

// Expects a path with its leading slash; the public method adds it.
std::size_t ContentServer::Impl::RequestCount(const std::string& path) const {
    std::lock_guard lock(_mutex);
    auto count = _counts.find(path);
    return count == _counts.end() ? 0 : count->second;
}

// Faults and their remaining uses are not affected.
void ContentServer::Impl::ClearRequests() {
    std::lock_guard lock(_mutex);
    _requests.clear();
    _counts.clear();
}

httplib::Server::HandlerResponse ContentServer::Impl::Handle(const httplib::Request& request,
                                                             httplib::Response& response) {
    RequestRecord record{request.method, request.path, request.target, std::chrono::steady_clock::now(),
                         request.remote_port};
    std::shared_ptr<Rule> rule;
    {
        // Recording and taking the rule share one lock, so parallel requests use up a counted rule
        // in the order they are recorded.
        std::lock_guard lock(_mutex);
        _requests.push_back(record);
        ++_counts[request.path];
        rule = TakeRule(request.path);
    }
    // Called without the lock, so a listener may query the server or set faults. This request
    // already has its rule, so a fault set here applies to later ones.
    if (_listener)
        _listener(record);
    if (auto delay = _answerDelay.load(); delay.count() > 0)
        WaitUnlessStopping(delay);
    Respond(request, response, std::move(rule));
    return httplib::Server::HandlerResponse::Handled;
}

void ContentServer::Impl::Respond(const httplib::Request& request, httplib::Response& response,
                                  std::shared_ptr<Rule> rule) {
    // Comes after the rule was taken, so a refused method still uses up one application of it.
    if (request.method != "GET" && request.method != "HEAD") {
        response.status = 405;
        return;
    }
    // Answers without looking at the file, so it also works for paths that do not exist.
    if (rule && rule->fault.kind == Fault::Kind::Status) {
        response.status = rule->fault.status;
        return;
    }
    if (rule && rule->fault.kind == Fault::Kind::Redirect) {
        response.status = rule->fault.status;
        if (rule->fault.location)
            response.set_header("Location", *rule->fault.location);
        return;
    }
    if (rule && rule->fault.kind == Fault::Kind::Stall) {
        // When stopping, the connection is already shut: nothing reaches the client.
        if (!WaitForRelease(*rule)) {
            response.status = 503;
            return;
        }
        // A released stall goes on as a request without a fault and gets the whole file.
        rule.reset();
    }

    std::filesystem::path file;
    switch (LookUp(_root, request.path, file)) {
        case Lookup::Outside:
            response.status = 403;
            return;
        case Lookup::Missing:
            response.status = 404;
            return;
        case Lookup::Found:
            break;
    }
    auto body = ReadFile(file);
    if (!body) {
        response.status = 500;
        return;
    }
    // An empty file is sent as it is, even under a cut or slow rule, since size() - 1 below would
    // wrap around.
    if (!rule || body->empty()) {
        response.set_content(std::move(*body), ContentType);
        return;
    }

    // The content providers run after this method has returned, so they share ownership of the
    // bytes.
    auto bytes = std::make_shared<const std::string>(std::move(*body));
    const Fault& fault = rule->fault;
    if (fault.kind == Fault::Kind::Cut) {
        // Keeps at least one byte back, so the answer is shorter than announced. For 10 bytes, no
        // cutAfter keeps 5, and a cutAfter of 50 keeps 9.
        std::size_t keep = std::min(fault.cutAfter.value_or(bytes->size() / 2), bytes->size() - 1);
        response.set_content_provider(
            bytes->size(), ContentType,
            [bytes, keep](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset < keep)
                    sink.write(bytes->data() + offset, keep - offset);
                // Refusing to go on makes httplib close the connection.
                return false;
            });
        return;
    }
    // A chunk of 0 would make no progress, so it becomes 1. With 10 bytes and chunks of 4, the
    // client gets 4, 4 and 2, with the delay before each.
    std::size_t chunk = std::max<std::size_t>(fault.chunkSize, 1);
    // Copies the delay and chunk size, because the rule may be gone by the time they are used.
    response.set_content_provider(bytes->size(), ContentType,
                                  [this, bytes, chunk, delay = fault.chunkDelay](
                                      std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      // httplib calls again with the new offset until all bytes
                                      // are sent. A false result, as when stopping, ends the
                                      // transfer.
                                      return WaitUnlessStopping(delay) &&
                                             sink.write(bytes->data() + offset, std::min(length, chunk));
                                  });
}

// An exact rule wins over prefix rules, and among those the longest match wins: for
// "/bundles/a.bundle", "/bundles/" beats "/".
std::shared_ptr<ContentServer::Impl::Rule> ContentServer::Impl::TakeRule(const std::string& path) {
    Rules* rules = &_exactRules;
    auto match = _exactRules.find(path);
    if (match == _exactRules.end()) {
        rules = &_prefixRules;
        match = _prefixRules.end();
        for (auto candidate = _prefixRules.begin(); candidate != _prefixRules.end(); ++candidate)
            if (path.starts_with(candidate->first) &&
                (match == _prefixRules.end() || candidate->first.size() > match->first.size()))
                match = candidate;
        if (match == _prefixRules.end())
            return nullptr;
    }
    // Copied before the erase below, which would otherwise drop the table's reference to it.
    auto rule = match->second;
    // An exhausted rule leaves the table without releasing its stalls.
    if (rule->remaining && --*rule->remaining == 0)
        rules->erase(match);
    return rule;
}

bool ContentServer::Impl::WaitForRelease(const Rule& rule) {
    std::unique_lock lock(_mutex);
    // The released flag is read under the same mutex its writers hold.
    _changed.wait(lock, [&] { return rule.released || _stopping; });
    // Stopping takes precedence, even if the rule was released at the same moment.
    return !_stopping;
}

bool ContentServer::Impl::WaitUnlessStopping(std::chrono::milliseconds delay) {
    std::unique_lock lock(_mutex);
    // wait_for returns the condition's final value, so the negation is true when the whole delay
    // passed and false when the server is stopping.
    return !_changed.wait_for(lock, delay, [&] { return _stopping; });
}

ContentServer::ContentServer(std::filesystem::path root, int port)
    : _impl(std::make_unique<Impl>(std::move(root), port)) {}

ContentServer::~ContentServer() {
    // The listening thread must be joined before its std::thread is destroyed, or the program
    // would be terminated.
    Stop();
}

void ContentServer::Start() {
    _impl->Start();
}
void ContentServer::Stop() {
    _impl->Stop();
}
bool ContentServer::IsRunning() const {
    return _impl->IsRunning();
}
int ContentServer::Port() const {
    return _impl->Port();
}
std::string ContentServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(Port());
}

// The flag passed on chooses the table: false for exact paths, true for prefixes.
void ContentServer::SetFault(std::string path, Fault fault) {
    _impl->SetFault(false, std::move(path), fault);
}
void ContentServer::SetPrefixFault(std::string prefix, Fault fault) {
    _impl->SetFault(true, std::move(prefix), fault);
}
void ContentServer::ClearFault(std::string path) {
    _impl->ClearFault(false, std::move(path));
}
void ContentServer::ClearPrefixFault(std::string prefix) {
    _impl->ClearFault(true, std::move(prefix));
}
void ContentServer::ClearFaults() {
    _impl->ClearFaults();
}

std::vector<ContentServer::RequestRecord> ContentServer::Requests() const {
    return _impl->Requests();
}
std::size_t ContentServer::RequestCount(std::string path) const {
    return _impl->RequestCount(UrlPath(std::move(path)));
}
void ContentServer::ClearRequests() {
    _impl->ClearRequests();
}
void ContentServer::SetRequestListener(RequestListener listener) {
    _impl->SetRequestListener(std::move(listener));
}
void ContentServer::SetAnswerDelay(std::chrono::milliseconds delay) {
    _impl->SetAnswerDelay(delay);
}
void ContentServer::SetConnectionDelay(std::chrono::milliseconds delay) {
    _impl->SetConnectionDelay(delay);
}

}  // namespace tools
