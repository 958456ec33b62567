#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "engine/IoDriver.h"
#include "net/ReceiveBudget.h"

namespace platform::net {

class HttpRequest;

// The process-wide HTTP client: one curl multi handle that runs every
// HttpRequest at once, without threads or signals of its own. The frame loop
// drives it through the IoDriver interface: Poll performs the transfers and
// delivers completions. Finished transfers hand their connections back to a
// cache of up to 64, so later requests to the same host reuse them. Answer
// bodies over http(s) are taken in only until the Poll's deadline (see
// ReceiveBudget), so a fast download spreads over the frames instead of
// holding one. Everything but Wake is main thread only.
class HttpClient final : public engine::IoDriver {
public:
    // Created at first use; lives until the process ends.
    static HttpClient& Instance();
    // Test-only: disposes every running request (no one is resumed), drops the
    // pooled connections and the CA bundle setting. Main thread, while no other
    // thread calls Wake.
    static void ResetForTests();

    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Performs what is ready and delivers finished requests; when nothing
    // finished, sleeps on the sockets for at most maxWait and does so again.
    // Returns as soon as a Poll round finished some request, after a Wake, or
    // when maxWait has passed. Bodies are taken in until maxWait has passed
    // (for at least ReceiveBudget::MinimumSlice); a transfer with more to take
    // pauses until the next Poll. A coroutine it resumes may call Poll again.
    void Poll(std::chrono::nanoseconds maxWait) override;
    // Any thread: makes a Poll in progress (or the next one) return early.
    void Wake() override;
    // True while some request is running.
    bool HasPendingWork() const override;

    // The certificate bundle (PEM) that https requests started from now on
    // trust instead of the system's; none goes back to the system's.
    // Verification itself is never turned off.
    void SetCaBundlePath(std::optional<std::filesystem::path> path);

private:
    friend class HttpRequest;
    HttpClient();

    // Sets up the request's transfer and adds it to the multi handle; on
    // failure finishes the request as a ConnectionError.
    void Start(HttpRequest& request, const std::string& url, double timeoutSeconds);
    // Takes the transfer off the multi handle and frees it; the connection
    // stays pooled unless the transfer was still running.
    void Release(HttpRequest& request);
    // Lets the transfers that the last Poll's budget paused take their bodies
    // again; true when that finished some request (its body failed).
    bool ResumePaused();
    // One curl_multi_perform and delivery of every finished request; true when
    // some request finished.
    bool PerformAndDeliver();

    void* _multi = nullptr;
    std::unordered_set<HttpRequest*> _running;
    std::optional<std::filesystem::path> _caBundlePath;
    ReceiveBudget _budget;
    std::atomic<bool> _woken = false;
};

}  // namespace platform::net
