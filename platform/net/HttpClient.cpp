#include "net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "net/HttpAddress.h"
#include "net/HttpRequest.h"

namespace platform::net {

namespace {

constexpr long MaxPooledConnections = 64;

CURLM* CreateMulti() {
    CURLM* multi = curl_multi_init();
    if (!multi)
        throw std::runtime_error("curl_multi_init failed");
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, MaxPooledConnections);
    return multi;
}

}  // namespace

HttpClient& HttpClient::Instance() {
    static HttpClient client;
    return client;
}

void HttpClient::ResetForTests() {
    HttpClient& client = Instance();
    while (!client._running.empty())
        (*client._running.begin())->Dispose();
    curl_multi_cleanup(client._multi);
    client._multi = CreateMulti();
    client._caBundlePath.reset();
    client._woken = false;
}

HttpClient::HttpClient() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    _multi = CreateMulti();
}

HttpClient::~HttpClient() {
    while (!_running.empty())
        (*_running.begin())->Dispose();
    curl_multi_cleanup(_multi);
}

void HttpClient::Poll(std::chrono::nanoseconds maxWait) {
    using Clock = std::chrono::steady_clock;
    // Bounded so that the deadline cannot overflow.
    const auto wait = std::clamp<std::chrono::nanoseconds>(maxWait, {}, std::chrono::hours(24));
    const auto deadline = Clock::now() + wait;
    _budget.Begin(deadline);
    if (ResumePaused() || PerformAndDeliver())
        return;
    while (!_woken.exchange(false)) {
        const auto remaining = deadline - Clock::now();
        if (remaining <= Clock::duration::zero())
            return;
        // Rounded up: a wait rounded down to 0 ms would spin until the deadline.
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
        curl_multi_poll(_multi, nullptr, 0, static_cast<int>(std::min<long long>(milliseconds, INT_MAX)),
                        nullptr);
        if (PerformAndDeliver())
            return;
    }
}

void HttpClient::Wake() {
    _woken = true;
    curl_multi_wakeup(_multi);
}

bool HttpClient::HasPendingWork() const {
    return !_running.empty();
}

void HttpClient::SetCaBundlePath(std::optional<std::filesystem::path> path) {
    _caBundlePath = std::move(path);
}

void HttpClient::Start(HttpRequest& request, const std::string& url, double timeoutSeconds) {
    // The frame loop must poll the transfers; an engine reset forgets the driver, so re-register here.
    if (engine::Engine::GetIoDriver() != this)
        engine::Engine::SetIoDriver(this);
    if (const auto control = FindControlCharacter(url)) {
        request.result = HttpResult::ConnectionError;
        request.error =
            fmt::format("address holds a control character (0x{:02x} at offset {}); not requested",
                        static_cast<unsigned char>(url[*control]), *control);
        return;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        request.result = HttpResult::ConnectionError;
        request.error = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, EncodeForWire(url).c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // Left alone, this libcurl follows without a hop limit and to any allowed scheme.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, HttpRequest::MaxRedirects);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (request._maxBytes != HttpRequest::NoByteLimit)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request._maxBytes));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    const long timeoutMs = timeoutSeconds > 0 ? std::max(1L, std::lround(timeoutSeconds * 1000)) : 0L;
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (_caBundlePath)
        curl_easy_setopt(easy, CURLOPT_CAINFO, _caBundlePath->c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request._errorBuffer.data());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpRequest::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &request);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);
    const CURLMcode added = curl_multi_add_handle(_multi, easy);
    if (added != CURLM_OK) {
        curl_easy_cleanup(easy);
        request.result = HttpResult::ConnectionError;
        request.error = curl_multi_strerror(added);
        return;
    }
    request._easy = easy;
    // A file:// body is read whole inside one perform; pausing it would only pile it up in curl.
    request._paced = IsHttpAddress(url);
    _running.insert(&request);
}

void HttpClient::Release(HttpRequest& request) {
    curl_multi_remove_handle(_multi, request._easy);
    curl_easy_cleanup(request._easy);
    request._easy = nullptr;
    _running.erase(&request);
}

bool HttpClient::ResumePaused() {
    std::vector<HttpRequest*> paused;
    for (HttpRequest* request : _running)
        if (request->_paused)
            paused.push_back(request);
    bool delivered = false;
    for (HttpRequest* request : paused) {
        // An earlier one's completion may have disposed it.
        if (!_running.contains(request) || !request->_paused)
            continue;
        request->_paused = false;
        // Hands over the piece curl kept back, which may pause the transfer again. curl leaves a
        // transfer whose body fails here running, so it is finished here.
        if (const CURLcode code = curl_easy_pause(request->_easy, CURLPAUSE_CONT); code != CURLE_OK) {
            delivered = true;
            request->Complete(code);
        }
    }
    return delivered;
}

bool HttpClient::PerformAndDeliver() {
    int running = 0;
    curl_multi_perform(_multi, &running);
    bool delivered = false;
    int queued = 0;
    // One message at a time: a resumed coroutine may start, dispose or poll
    // requests, which changes the queue.
    while (CURLMsg* message = curl_multi_info_read(_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const CURLcode code = message->data.result;
        char* request = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &request);
        delivered = true;
        reinterpret_cast<HttpRequest*>(request)->Complete(code);
    }
    return delivered;
}

}  // namespace platform::net
