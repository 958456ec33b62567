#pragma once

#include <array>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "net/HttpResult.h"

namespace platform::net {

class HttpClient;

// One GET transfer run by the process-wide HttpClient. Main thread only; never
// blocks: the transfer advances inside HttpClient::Poll, which the frame loop
// calls between frames.
//
// Addresses: "http://", "https://" (peer and host verification always on; see
// HttpClient::SetCaBundlePath) and "file://" in both the "file:///abs/path" and
// the "file:////abs/path" form (the latter reads "//abs/path", which Linux
// resolves as "/abs/path"). An address that holds a control character (NUL
// among them) is never sent: the request is returned finished as a
// ConnectionError. Characters that a browser percent-encodes (a space among
// them) go on the wire as %XX (see EncodeForWire); `url` itself is kept as given.
//
// Redirects are followed as a browser's request follows them: at most
// MaxRedirects hops, to http and https targets only; the final answer's status
// and body are the result. A redirect that cannot be followed is a failed
// attempt, never a Success.
//
// How curl's outcome maps to the result:
//   CURLE_OK with status < 300 (or no status, file://)  Success
//   CURLE_OK with status >= 400                         ProtocolError
//   CURLE_OK with a 3xx status (a redirect without a
//   Location), CURLE_TOO_MANY_REDIRECTS (more than
//   MaxRedirects hops, a loop among them), a redirect
//   to another scheme (file://, ftp://, ...)            ConnectionError
//   more body than maxBytes (announced by
//   Content-Length or received; CURLE_FILESIZE_EXCEEDED),
//   CURLE_PARTIAL_FILE (body shorter than announced or cut inside a chunk),
//   CURLE_BAD_CONTENT_ENCODING, CURLE_WRITE_ERROR,
//   CURLE_READ_ERROR                                     DataProcessingError
//   every other code, among them CURLE_OPERATION_TIMEDOUT (the timeout),
//   CURLE_COULDNT_CONNECT, CURLE_COULDNT_RESOLVE_HOST, CURLE_RECV_ERROR
//   (connection reset, also mid-body), CURLE_GOT_NOTHING, certificate and TLS
//   failures, CURLE_FILE_COULDNT_READ_FILE (missing file),
//   CURLE_UNSUPPORTED_PROTOCOL                           ConnectionError
// So a body that was cut short or passed the limit is never a Success.
//
// Error text: empty while in progress and on Success; for a ProtocolError
// "HTTP/1.1 <status> <reason>" with the standard reason phrase (for example
// "HTTP/1.1 404 Not Found"), whatever protocol version was spoken, and
// "HTTP/1.1 <status>" for a status without one; for the failures this client
// finds itself a sentence that names them: "redirect without a Location:
// HTTP/1.1 302 Found", "redirect loop: <address> was already requested", "too
// many redirects: more than 5", "redirect to a refused address: <address> (only
// http and https are followed)", "answer larger than the limit of <n> bytes",
// "address holds a control character (0x00 at offset <i>); not requested";
// otherwise curl's own message for the failure (for example "Operation timed
// out after 300 milliseconds with 0 bytes received").
class HttpRequest {
public:
    class Awaiter;

    static constexpr long MaxRedirects = 5;
    static constexpr std::uint64_t NoByteLimit = UINT64_MAX;

    // Creates the request and starts it on the client; the first bytes move at
    // the next Poll. timeoutSeconds bounds the whole request (connect, answer
    // and body); 0 or less means no limit. maxBytes bounds the body: the
    // transfer stops as soon as the announced length or the bytes received pass
    // it, so the memory held stays within it. A request that cannot even be set
    // up is returned finished as a ConnectionError.
    static std::unique_ptr<HttpRequest> Get(const std::string& url, double timeoutSeconds,
                                            std::uint64_t maxBytes = NoByteLimit);

    // Disposes.
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Aborts the transfer when it is still running (the connection is closed),
    // forgets a waiting coroutine without resuming it, and frees the body. The
    // result, error text and status keep their values, so a request disposed
    // while running stays InProgress. Idempotent.
    void Dispose();

    // Main thread, right after Get (before the next Poll): the body of a
    // successful answer (status 2xx, or a file) goes to `sink` piece by piece
    // as it arrives, after the byte limit's check, instead of being kept here;
    // the bodies of other answers (redirects, errors) are kept as before. A
    // sink that returns false ends the transfer as a DataProcessingError.
    using BodySink = std::function<bool(std::span<const std::uint8_t>)>;
    void SetBodySink(BodySink sink) { _bodySink = std::move(sink); }

    // The body as received: complete on Success, possibly partial otherwise,
    // empty after Dispose or when a body sink took it. An empty body is an empty text.
    std::span<const std::uint8_t> Bytes() const;
    // The same bytes as UTF-8 text, unchanged.
    const std::string& Text() const { return _body; }
    // Moves the body out, leaving it empty, so that other work (a worker's
    // decode) can own it without a copy. The result keeps its value.
    std::string TakeText() { return std::exchange(_body, {}); }

    // co_await *request: resumes at once when the request has finished,
    // otherwise inside the Poll that finishes it (on the main thread, in the
    // same frame), giving back the request. At most one coroutine waits on a
    // request at a time (a second one raises std::logic_error). Destroying the
    // waiting coroutine unregisters it; disposing the request means it is
    // never resumed.
    Awaiter operator co_await();

    // Written by the client when the request finishes; read-only to callers.
    HttpResult result = HttpResult::InProgress;
    std::string error;
    // The HTTP status of the last answer (after redirects); 0 for file:// and
    // when no answer came.
    long responseCode = 0;

    class Awaiter {
    public:
        explicit Awaiter(HttpRequest& request) : _request(&request) {}
        ~Awaiter();
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;

        bool await_ready() const noexcept { return _request->result != HttpResult::InProgress; }
        void await_suspend(std::coroutine_handle<> handle);
        HttpRequest& await_resume() const noexcept { return *_request; }

    private:
        friend class HttpRequest;
        HttpRequest* _request;
        std::coroutine_handle<> _handle;
        // True while registered on a live request; only then is _request touched
        // from the destructor.
        bool _waiting = false;
    };

private:
    friend class HttpClient;
    HttpRequest() = default;

    // Called by the client when curl reports the transfer done; resumes the
    // waiting coroutine as its last step.
    void Complete(int curlCode);
    // The result kind and error text of a finished transfer.
    void Classify(int curlCode);
    // The text for a failed redirect, none when the failure is not one.
    std::optional<std::string> RedirectFailure(int curlCode) const;
    void ForgetAwaiter();
    void ReserveAnnouncedBody();
    // Whether the answer now arriving is one whose body a sink takes.
    bool IsSuccessfulAnswer() const;
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    // Notes the address of every answer (one per hop) and keeps only the last
    // answer's body.
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);

    void* _easy = nullptr;
    std::uint64_t _maxBytes = NoByteLimit;
    bool _overLimit = false;
    // The addresses that answered, in order; a redirect back to one is a loop.
    std::vector<std::string> _answered;
    std::string _body;
    BodySink _bodySink;
    // Body bytes of the answer now arriving, kept or sunk.
    std::uint64_t _received = 0;
    // Whether the client's receive budget applies (http and https).
    bool _paced = false;
    // Paused by the budget until the client's next Poll.
    bool _paused = false;
    // The budget's round in which this took its last piece.
    std::uint64_t _receiveRound = 0;
    Awaiter* _awaiter = nullptr;
    // curl's CURL_ERROR_SIZE.
    std::array<char, 256> _errorBuffer{};
};

}  // namespace platform::net
