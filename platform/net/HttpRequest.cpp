/*
 * Carries one GET from its start to a classified result and wakes the coroutine waiting for it.
 * Get hands the new request to HttpClient::Start; OnHeader and OnBody then record the answering
 * addresses, enforce the byte limit and the receive budget, and store or sink the body. Complete
 * has Classify turn curl's code and what those callbacks left into the result and error text,
 * releases the transfer and resumes the awaiter. Request and awaiter point at each other, so
 * whichever goes first clears the other's link.
 */
#include "net/HttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "net/HttpClient.h"

namespace platform::net {

static_assert(CURL_ERROR_SIZE == 256, "the error buffer in HttpRequest.h must match curl's");

namespace {

std::string_view ReasonPhrase(long status) {
    switch (status) {
        case 300:
            return "Multiple Choices";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 407:
            return "Proxy Authentication Required";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 412:
            return "Precondition Failed";
        case 413:
            return "Content Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Range Not Satisfiable";
        case 417:
            return "Expectation Failed";
        case 421:
            return "Misdirected Request";
        case 422:
            return "Unprocessable Content";
        case 426:
            return "Upgrade Required";
        case 428:
            return "Precondition Required";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 451:
            return "Unavailable For Legal Reasons";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        case 511:
            return "Network Authentication Required";
        default:
            return {};
    }
}

std::string StatusLine(long status) {
    std::string text = "HTTP/1.1 " + std::to_string(status);
    const std::string_view reason = ReasonPhrase(status);
    // A status outside the table leaves no trailing space: 418 gives "HTTP/1.1 418".
    if (!reason.empty())
        text.append(" ").append(reason);
    return text;
}

// Classify has already dealt with an exceeded size and failed redirects. CURLE_WRITE_ERROR is how
// a 0 returned by OnBody or OnHeader arrives here, so a failed allocation or a refusing sink
// counts as a body failure.
HttpResult FailureKind(CURLcode code) {
    switch (code) {
        case CURLE_PARTIAL_FILE:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_WRITE_ERROR:
        case CURLE_READ_ERROR:
            return HttpResult::DataProcessingError;
        default:
            return HttpResult::ConnectionError;
    }
}

}  // namespace

std::unique_ptr<HttpRequest> HttpRequest::Get(const std::string& url, double timeoutSeconds,
                                              std::uint64_t maxBytes) {
    std::unique_ptr<HttpRequest> request(new HttpRequest());
    request->_maxBytes = maxBytes;
    HttpClient::Instance().Start(*request, url, timeoutSeconds);
    return request;
}

HttpRequest::~HttpRequest() {
    Dispose();
}

void HttpRequest::Dispose() {
    ForgetAwaiter();
    if (_easy)
        HttpClient::Instance().Release(*this);
    // Swapping gives the memory back, where clear() would keep the capacity.
    std::string().swap(_body);
}

std::span<const std::uint8_t> HttpRequest::Bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(_body.data()), _body.size()};
}

HttpRequest::Awaiter HttpRequest::operator co_await() {
    return Awaiter(*this);
}

void HttpRequest::Complete(int curlCode) {
    // The status and everything Classify asks curl for must be read before Release, which frees
    // the transfer.
    curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &responseCode);
    Classify(curlCode);
    HttpClient::Instance().Release(*this);
    // Both links are cut before resuming: the coroutine may destroy the awaiter, the request or
    // both, and neither destructor may then reach into the other object.
    if (Awaiter* awaiter = _awaiter) {
        _awaiter = nullptr;
        awaiter->_waiting = false;
        // Last: the coroutine may destroy this request.
        awaiter->_handle.resume();
    }
}

void HttpRequest::Classify(int curlCode) {
    const auto code = static_cast<CURLcode>(curlCode);
    // Tested first because a body stopped by OnBody ends as CURLE_WRITE_ERROR, which would
    // otherwise be reported with curl's general text instead of the limit.
    if (_overLimit || code == CURLE_FILESIZE_EXCEEDED) {
        result = HttpResult::DataProcessingError;
        error = fmt::format("answer larger than the limit of {} bytes", _maxBytes);
    } else if (auto redirect = RedirectFailure(curlCode)) {
        result = HttpResult::ConnectionError;
        error = std::move(*redirect);
    } else if (code != CURLE_OK) {
        result = FailureKind(code);
        // curl may leave the buffer empty for a failure; the generic text for the code then stands
        // in.
        error = _errorBuffer[0] != '\0' ? std::string(_errorBuffer.data()) : curl_easy_strerror(code);
    } else if (responseCode >= 400) {
        result = HttpResult::ProtocolError;
        error = StatusLine(responseCode);
    } else {
        result = HttpResult::Success;
    }
}

std::optional<std::string> HttpRequest::RedirectFailure(int curlCode) const {
    const auto code = static_cast<CURLcode>(curlCode);
    if (code == CURLE_OK && responseCode >= 300 && responseCode < 400)
        return "redirect without a Location: " + StatusLine(responseCode);
    // An answer came, so an unsupported scheme is that of a redirect's target.
    if (code != CURLE_TOO_MANY_REDIRECTS && !(code == CURLE_UNSUPPORTED_PROTOCOL && !_answered.empty()))
        return std::nullopt;
    // Where the refused redirect led curl, or where the next hop would have.
    char* next = nullptr;
    curl_easy_getinfo(
        _easy, code == CURLE_UNSUPPORTED_PROTOCOL ? CURLINFO_EFFECTIVE_URL : CURLINFO_REDIRECT_URL, &next);
    const std::string target = next ? next : "";
    if (code == CURLE_UNSUPPORTED_PROTOCOL)
        return "redirect to a refused address: " + target + " (only http and https are followed)";
    // Loops are recognised only after the hop limit is hit. If A and B redirect to each other, the
    // answers are A, B, A, B, A, B and the next target, A, is already listed. With six different
    // addresses and a new seventh target, the last text is used.
    if (std::find(_answered.begin(), _answered.end(), target) != _answered.end())
        return "redirect loop: " + target + " was already requested";
    return fmt::format("too many redirects: more than {}", MaxRedirects);
}

void HttpRequest::ForgetAwaiter() {
    if (!_awaiter)
        return;
    _awaiter->_waiting = false;
    _awaiter = nullptr;
}

std::size_t HttpRequest::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& request = *static_cast<HttpRequest*>(self);
    const std::size_t bytes = size * count;
    // A short count makes curl end the transfer with CURLE_WRITE_ERROR.
    if (bytes > request._maxBytes - std::min(request._received, request._maxBytes)) {
        // With a limit of 100 and 90 bytes received, a piece of 10 passes and one of 11 ends here.
        // Subtracting from the limit cannot overflow, as adding to _received could, and the min
        // keeps the difference from wrapping below zero.
        request._overLimit = true;
        return 0;
    }
    if (request._paced && !HttpClient::Instance()._budget.Allows(request._receiveRound)) {
        // curl keeps the piece and hands it over again once resumed.
        request._paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Counted only after the pause check, since a paused piece is delivered again and would count
    // twice.
    request._received += bytes;
    // No exception may unwind through curl's C code, so one from the sink or from growing the body
    // becomes a 0, which ends the transfer.
    try {
        if (request._bodySink && request.IsSuccessfulAnswer())
            return request._bodySink({reinterpret_cast<const std::uint8_t*>(data), bytes}) ? bytes : 0;
        if (request._body.empty())
            request.ReserveAnnouncedBody();
        request._body.append(data, bytes);
        return bytes;
    } catch (...) {
        return 0;
    }
}

// Asks curl directly because responseCode is not filled in until Complete. Status 0 is a file
// read, which has no status.
bool HttpRequest::IsSuccessfulAnswer() const {
    long status = 0;
    curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &status);
    return status == 0 || (status >= 200 && status < 300);
}

void HttpRequest::ReserveAnnouncedBody() {
    // Growing a large body by doubling copies it several times on the main thread; an announced length
    // within the limit (and within a bound that a lying server cannot inflate) is reserved at once.
    constexpr std::uint64_t MaxReserve = 64u << 20;
    // Stays -1 when the length is unknown, and then nothing is reserved. With a limit of 1000, an
    // announced 800 is reserved at once, while 1200 is not.
    curl_off_t announced = -1;
    curl_easy_getinfo(_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0 && static_cast<std::uint64_t>(announced) <= std::min(_maxBytes, MaxReserve))
        _body.reserve(static_cast<std::size_t>(announced));
}

std::size_t HttpRequest::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& request = *static_cast<HttpRequest*>(self);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        try {
            char* address = nullptr;
            curl_easy_getinfo(request._easy, CURLINFO_EFFECTIVE_URL, &address);
            request._answered.emplace_back(address ? address : "");
            // A status line starts a new answer, so a redirect's page must not end up in front of
            // the final body. The byte limit also starts afresh: with a limit of 1000, a redirect
            // page of 300 bytes followed by a body of 900 passes.
            request._body.clear();
            request._received = 0;
        } catch (...) {
            return 0;
        }
    }
    return size * count;
}

HttpRequest::Awaiter::~Awaiter() {
    if (_waiting)
        _request->_awaiter = nullptr;
}

void HttpRequest::Awaiter::await_suspend(std::coroutine_handle<> handle) {
    // Thrown before anything is registered: _waiting stays false, so destroying the rejected
    // awaiter does not unregister the first one.
    if (_request->_awaiter)
        throw std::logic_error("HttpRequest is already awaited by another coroutine");
    _handle = handle;
    _waiting = true;
    _request->_awaiter = this;
}

}  // namespace platform::net
