#include "net/HttpRequest.h"

#include <curl/curl.h>

#include <stdexcept>
#include <string_view>

#include "net/HttpClient.h"

namespace platform::net {

static_assert(CURL_ERROR_SIZE == 256, "the error buffer in HttpRequest.h must match curl's");

namespace {

std::string_view ReasonPhrase(long status) {
    switch (status) {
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

std::string ProtocolErrorText(long status) {
    std::string text = "HTTP/1.1 " + std::to_string(status);
    const std::string_view reason = ReasonPhrase(status);
    if (!reason.empty())
        text.append(" ").append(reason);
    return text;
}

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

std::unique_ptr<HttpRequest> HttpRequest::Get(const std::string& url, double timeoutSeconds) {
    std::unique_ptr<HttpRequest> request(new HttpRequest());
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
    std::string().swap(_body);
}

std::span<const std::uint8_t> HttpRequest::Bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(_body.data()), _body.size()};
}

HttpRequest::Awaiter HttpRequest::operator co_await() {
    return Awaiter(*this);
}

void HttpRequest::Complete(int curlCode) {
    const auto code = static_cast<CURLcode>(curlCode);
    curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &responseCode);
    if (code != CURLE_OK) {
        result = FailureKind(code);
        error = _errorBuffer[0] != '\0' ? std::string(_errorBuffer.data()) : curl_easy_strerror(code);
    } else if (responseCode >= 400) {
        result = HttpResult::ProtocolError;
        error = ProtocolErrorText(responseCode);
    } else {
        result = HttpResult::Success;
    }
    HttpClient::Instance().Release(*this);
    if (Awaiter* awaiter = _awaiter) {
        _awaiter = nullptr;
        awaiter->_waiting = false;
        // Last: the coroutine may destroy this request.
        awaiter->_handle.resume();
    }
}

void HttpRequest::ForgetAwaiter() {
    if (!_awaiter)
        return;
    _awaiter->_waiting = false;
    _awaiter = nullptr;
}

std::size_t HttpRequest::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    try {
        static_cast<HttpRequest*>(self)->_body.append(data, size * count);
        return size * count;
    } catch (...) {
        // Short count: curl ends the transfer with CURLE_WRITE_ERROR.
        return 0;
    }
}

HttpRequest::Awaiter::~Awaiter() {
    if (_waiting)
        _request->_awaiter = nullptr;
}

void HttpRequest::Awaiter::await_suspend(std::coroutine_handle<> handle) {
    if (_request->_awaiter)
        throw std::logic_error("HttpRequest is already awaited by another coroutine");
    _handle = handle;
    _waiting = true;
    _request->_awaiter = this;
}

}  // namespace platform::net
