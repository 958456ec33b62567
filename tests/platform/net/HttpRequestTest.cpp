/*
 * Checks a request's whole life against a loopback server: how its answer is classified, how
 * redirects, byte limits, body sinks, files and certificates are handled, and what disposing or
 * awaiting it does. HttpRequest::Get starts a request, and it advances while the shared HttpClient
 * is polled, so the tests either call Finish or poll by hand. Results, error texts and bodies are
 * then read from the request itself. The coroutine tests also fix who may be resumed, and when, as
 * requests and waiting tasks are destroyed in different orders.
 */
#include "net/HttpRequest.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "TestCertificate.h"
#include "TestTask.h"
#include "net/HttpClient.h"

namespace platform::net {
namespace {

using namespace std::chrono_literals;

// Drives the client until the request has finished.
void Finish(HttpRequest& request) {
    // The bound ends a hanging test: 1000 rounds of at most 100 ms waiting come to about 100
    // seconds. A request that is already finished skips the loop.
    for (int round = 0; round < 1000 && request.result == HttpResult::InProgress; ++round)
        HttpClient::Instance().Poll(100ms);
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_NE(request.result, HttpResult::InProgress);
}

// A port on which nothing listens: bound but never listening, so connecting is refused.
class RefusingPort {
public:
    RefusingPort() : _socket(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The address was zeroed, so the port asked for is 0 and the kernel picks a free one. That
        // is why getsockname has to read the real port back.
        bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    // The socket stays open as long as the object lives, which keeps the port from being given to
    // another program that would listen on it.
    ~RefusingPort() { close(_socket); }
    int port = 0;

private:
    int _socket;
};

class TempFolder {
public:
    TempFolder() {
        // The process id keeps test processes running side by side apart, and the counter keeps
        // folders within one process apart: process 71 makes net-test-71-0, then net-test-71-1.
        static std::atomic<int> counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("net-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

class HttpRequestTest : public ::testing::Test {
protected:
    // The client is shared by the whole process, so it is reset after each test. TearDown runs
    // before the fixture's server member is destroyed, so the server is still there when leftover
    // transfers are dropped.
    void TearDown() override { HttpClient::ResetForTests(); }

    LoopbackServer server;
};

struct AnswerCase {
    std::string path;
    HttpResult result;
    long responseCode;
    std::string error;
    std::string body;
};

// A status of 400 or more here is a ProtocolError whose error is the status line, with the error
// page kept as the body. For 599 the expected line ends after the number, as no reason phrase
// follows it.
TEST_F(HttpRequestTest, ReportsTheServersAnswer) {
    const std::vector<AnswerCase> cases = {
        {"/hello", HttpResult::Success, 200, "", "hello world"},
        {"/empty", HttpResult::Success, 200, "", ""},
        {"/slow", HttpResult::Success, 200, "", "0123456789"},
        {"/status/404", HttpResult::ProtocolError, 404, "HTTP/1.1 404 Not Found", "oops"},
        {"/status/500", HttpResult::ProtocolError, 500, "HTTP/1.1 500 Internal Server Error", "oops"},
        {"/status/599", HttpResult::ProtocolError, 599, "HTTP/1.1 599", "oops"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.path);
        auto request = HttpRequest::Get(server.Url(expected.path), 5);
        Finish(*request);
        EXPECT_EQ(request->result, expected.result);
        EXPECT_EQ(request->responseCode, expected.responseCode);
        EXPECT_EQ(request->error, expected.error);
        EXPECT_EQ(request->Text(), expected.body);
        // Text and Bytes must give the same content.
        EXPECT_EQ(std::string(request->Bytes().begin(), request->Bytes().end()), expected.body);
    }
}

struct RedirectCase {
    std::string name;
    std::string path;
    HttpResult result;
    long responseCode;
    std::string error;  // the start of it
    std::string body;
};

void PrintTo(const RedirectCase& redirect, std::ostream* out) {
    *out << redirect.name;
}

// The base fixture brings the server and the client reset; WithParamInterface adds the case
// without a second fixture base.
class HttpRequestRedirectTest : public HttpRequestTest, public ::testing::WithParamInterface<RedirectCase> {};

// Redirects are followed as a browser's request follows them; the ones that cannot be are failures that
// say why, never a Success with the redirect's empty body.
TEST_P(HttpRequestRedirectTest, FollowsRedirectsWithinBounds) {
    const auto& expected = GetParam();
    auto request = HttpRequest::Get(server.Url(expected.path), 5);
    Finish(*request);
    EXPECT_EQ(request->result, expected.result) << request->error;
    EXPECT_EQ(request->responseCode, expected.responseCode);
    // Compared by its start because some messages go on with parts that change, such as the
    // server's port.
    EXPECT_TRUE(request->error.starts_with(expected.error)) << request->error;
    EXPECT_EQ(request->Text(), expected.body);
}

// Escapes each byte, letters included, so that an address can be the value of a query: "ftp:"
// becomes "%66%74%70%3A". The unsigned char matters for bytes above 0x7F, which as a negative char
// would not format as two hex digits.
std::string Escaped(const std::string& address) {
    std::string escaped;
    for (const unsigned char c : address)
        escaped += fmt::format("%{:02X}", c);
    return escaped;
}

// Five redirects are followed and the sixth is refused, so /hops/5 succeeds and /hops/6 ends with
// the 302 that was one too many. When a redirect leads to an error page, the result describes that
// page and not the redirect. A refused redirect is a ConnectionError that still carries the code
// 302.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRequestRedirectTest,
    ::testing::Values(RedirectCase{"Moved301", "/moved/301", HttpResult::Success, 200, "", "hello world"},
                      RedirectCase{"Found302", "/moved/302", HttpResult::Success, 200, "", "hello world"},
                      RedirectCase{"SeeOther303", "/moved/303", HttpResult::Success, 200, "", "hello world"},
                      RedirectCase{"Temporary307", "/moved/307", HttpResult::Success, 200, "", "hello world"},
                      RedirectCase{"Permanent308", "/moved/308", HttpResult::Success, 200, "", "hello world"},
                      RedirectCase{"FiveHops", "/hops/5", HttpResult::Success, 200, "", "hello world"},
                      RedirectCase{"ToAnErrorStatus", "/redirect?to=/status/404", HttpResult::ProtocolError,
                                   404, "HTTP/1.1 404 Not Found", "oops"},
                      RedirectCase{"SixHops", "/hops/6", HttpResult::ConnectionError, 302,
                                   "too many redirects: more than 5", ""},
                      RedirectCase{"Loop", "/loop/a", HttpResult::ConnectionError, 302,
                                   "redirect loop: http://127.0.0.1:", ""},
                      RedirectCase{"NoLocation", "/no-location", HttpResult::ConnectionError, 302,
                                   "redirect without a Location: HTTP/1.1 302 Found", "moved"},
                      RedirectCase{"ToAFile", "/redirect?to=" + Escaped("file:///etc/hostname"),
                                   HttpResult::ConnectionError, 302,
                                   "redirect to a refused address: file:///etc/hostname (only http and https",
                                   ""},
                      RedirectCase{"ToFtp", "/redirect?to=" + Escaped("ftp://127.0.0.1/x"),
                                   HttpResult::ConnectionError, 302,
                                   "redirect to a refused address: ftp://127.0.0.1/x", ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(HttpRequestTest, ARedirectLoopIsNamedAfterTheAddressItReturnsTo) {
    auto request = HttpRequest::Get(server.Url("/loop/a"), 5);
    Finish(*request);
    // The address named is the one reached for the second time, here the one the request began
    // with.
    EXPECT_EQ(request->error, "redirect loop: " + server.Url("/loop/a") + " was already requested");
}

// An address that holds a control character is refused before anything is sent: the HTTP library would
// otherwise request the address cut at the NUL.
TEST_F(HttpRequestTest, AnAddressWithAControlCharacterIsNeverSent) {
    // The NUL case gives the length 3 explicitly, since a string built from the bare literal would
    // end at the NUL and lose the "/x" behind it.
    const struct {
        std::string name;
        std::string url;
        std::string error;
    } cases[] = {
        {"NUL", server.Url("/hello") + std::string("\0/x", 3), "(0x00 at offset "},
        {"LineFeed", server.Url("/target/a\nb"), "(0x0a at offset "},
        {"Delete", server.Url("/target/a\x7f"), "(0x7f at offset "},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        auto request = HttpRequest::Get(expected.url, 5);
        // There is no Finish before this check: the refusal is already set when Get returns, and
        // the client has nothing to do for it.
        EXPECT_EQ(request->result, HttpResult::ConnectionError);
        EXPECT_THAT(request->error, ::testing::HasSubstr(expected.error));
        EXPECT_THAT(request->error, ::testing::EndsWith("; not requested"));
        EXPECT_FALSE(HttpClient::Instance().HasPendingWork());
    }
    // Checked after the loop, so it covers the three cases together.
    EXPECT_EQ(server.ConnectionCount(), 0u);
}

// What the HTTP library refuses goes on the wire percent-encoded, as a browser sends it; what is valid
// already, escapes included, is sent as it is.
TEST_F(HttpRequestTest, RefusedCharactersArePercentEncodedOnTheWire) {
    // The two characters of NonAscii are six bytes in UTF-8 and give six escapes. In Escapes the
    // percent sign is not encoded again, so %20 does not turn into %2520, and a percent sign that
    // starts no escape stays as well.
    const struct {
        std::string name;
        std::string path;
        std::string wire;
    } cases[] = {
        {"Space", "/target/v 7/version.txt", "/target/v%207/version.txt"},
        {"SpaceInTheQuery", "/target/a?t=1 2", "/target/a?t=1%202"},
        {"Escapes", "/target/a%20b%2Fc", "/target/a%20b%2Fc"},
        {"LonePercent", "/target/100%", "/target/100%"},
        {"Quotes", "/target/\"<x>\"", "/target/%22%3Cx%3E%22"},
        {"NonAscii", "/target/版本", "/target/%E7%89%88%E6%9C%AC"},
        {"Reserved", "/target/a+b=c;d,e@f:g!h$i&j'k(l)m*n~o", "/target/a+b=c;d,e@f:g!h$i&j'k(l)m*n~o"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        auto request = HttpRequest::Get(server.Url(expected.path), 5);
        Finish(*request);
        EXPECT_EQ(request->result, HttpResult::Success) << request->error;
        // The server answers /target with the request target it received, so the body shows what
        // was on the wire.
        EXPECT_EQ(request->Text(), expected.wire);
    }
}

// The limit is inclusive: 1000 bytes pass a limit of 1000 and 1001 do not. The field bodySize is
// compared for successful cases only.
struct LimitCase {
    std::string name;
    std::string path;
    std::uint64_t maxBytes;
    HttpResult result;
    std::size_t bodySize;
};

void PrintTo(const LimitCase& limit, std::ostream* out) {
    *out << limit.name;
}

class HttpRequestLimitTest : public HttpRequestTest, public ::testing::WithParamInterface<LimitCase> {};

// A body up to the limit arrives whole; one that passes it, announced or not, fails with the limit named.
TEST_P(HttpRequestLimitTest, StopsAtTheByteLimit) {
    const auto& expected = GetParam();
    auto request = HttpRequest::Get(server.Url(expected.path), 5, expected.maxBytes);
    Finish(*request);
    EXPECT_EQ(request->result, expected.result) << request->error;
    if (expected.result == HttpResult::Success) {
        EXPECT_EQ(request->error, "");
        EXPECT_EQ(request->Text().size(), expected.bodySize);
    } else {
        EXPECT_EQ(request->error, fmt::format("answer larger than the limit of {} bytes", expected.maxBytes));
        // The request may keep the part that arrived before the limit was passed, so the size is
        // bounded here and not expected to be zero.
        EXPECT_LE(request->Text().size(), expected.maxBytes);
    }
}

// The /bytes answers announce their length, so an excess can be seen before the body comes; the
// /chunked ones do not, and the excess shows only by counting. A limit of 0 is a real limit that
// an empty body meets, and NoByteLimit is the value that lifts it.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRequestLimitTest,
    ::testing::Values(
        LimitCase{"LengthAtTheLimit", "/bytes/1000", 1000, HttpResult::Success, 1000},
        LimitCase{"LengthOverTheLimit", "/bytes/1001", 1000, HttpResult::DataProcessingError, 0},
        LimitCase{"ChunkedAtTheLimit", "/chunked/40000", 40000, HttpResult::Success, 40000},
        LimitCase{"ChunkedOverTheLimit", "/chunked/40001", 40000, HttpResult::DataProcessingError, 0},
        LimitCase{"EmptyWithAZeroLimit", "/empty", 0, HttpResult::Success, 0},
        LimitCase{"NoLimit", "/bytes/3000000", HttpRequest::NoByteLimit, HttpResult::Success, 3000000}),
    [](const auto& info) { return info.param.name; });

// The transfer stops once the limit is passed, instead of taking the rest of a large body first.
TEST_F(HttpRequestTest, AnUnannouncedBodyOverTheLimitIsCutOffEarly) {
    auto request = HttpRequest::Get(server.Url("/chunked/100000000"), 30, 1 << 20);
    Finish(*request);
    EXPECT_EQ(request->result, HttpResult::DataProcessingError);
    // The limit is 1,048,576 bytes of a body of 100,000,000. The server may have sent more than
    // the limit into socket buffers before it notices the end, so the bound is a loose half of the
    // body.
    EXPECT_LT(server.BodyBytesSent(), 50'000'000u);
}

struct SinkCase {
    std::string name;
    std::string path;
    std::uint64_t maxBytes;
    HttpResult result;
    std::string sunk;  // what reached the sink
    std::string kept;  // what the request kept itself
};

void PrintTo(const SinkCase& sinkCase, std::ostream* out) {
    *out << sinkCase.name;
}

class HttpRequestSinkTest : public HttpRequestTest, public ::testing::WithParamInterface<SinkCase> {};

// Only the successful answer's body goes to a sink, still within the byte limit; redirects and error
// pages stay with the request.
TEST_P(HttpRequestSinkTest, ASinkTakesTheSuccessfulBodyAsItArrives) {
    const SinkCase& expected = GetParam();
    auto request = HttpRequest::Get(server.Url(expected.path), 5, expected.maxBytes);
    std::string sunk;
    // The sink is set before the first Poll, so the whole body goes through it. Returning true
    // asks for the next piece.
    request->SetBodySink([&sunk](std::span<const std::uint8_t> bytes) {
        sunk.append(bytes.begin(), bytes.end());
        return true;
    });
    Finish(*request);
    EXPECT_EQ(request->result, expected.result);
    EXPECT_EQ(sunk, expected.sunk);
    // A body that went to the sink is not kept a second time, so Text is empty after a success.
    EXPECT_EQ(request->Text(), expected.kept);
}

// In OverTheLimit the sink gets nothing, although 2000 bytes would have fitted: the announced
// length of 3000 already fails the request.
INSTANTIATE_TEST_SUITE_P(Cases, HttpRequestSinkTest,
                         ::testing::Values(SinkCase{"Plain", "/hello", HttpRequest::NoByteLimit,
                                                    HttpResult::Success, "hello world", ""},
                                           SinkCase{"AfterARedirect", "/moved/302", HttpRequest::NoByteLimit,
                                                    HttpResult::Success, "hello world", ""},
                                           SinkCase{"ErrorPage", "/status/404", HttpRequest::NoByteLimit,
                                                    HttpResult::ProtocolError, "", "oops"},
                                           SinkCase{"OverTheLimit", "/bytes/3000", 2000,
                                                    HttpResult::DataProcessingError, "", ""}),
                         [](const auto& info) { return info.param.name; });

TEST_F(HttpRequestTest, ASinkThatRefusesEndsTheTransfer) {
    auto request = HttpRequest::Get(server.Url("/hello"), 5);
    request->SetBodySink([](std::span<const std::uint8_t>) { return false; });
    Finish(*request);
    // A refusing sink gives the same result as a body over the limit or one cut short, so the
    // result alone does not tell these apart.
    EXPECT_EQ(request->result, HttpResult::DataProcessingError);
}

TEST_F(HttpRequestTest, AFileOverTheLimitFails) {
    TempFolder folder;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // request reads it.
    std::ofstream(folder.path / "big.txt") << std::string(2000, 'x');
    auto request = HttpRequest::Get("file://" + (folder.path / "big.txt").string(), 5, 1000);
    Finish(*request);
    EXPECT_EQ(request->result, HttpResult::DataProcessingError);
    EXPECT_EQ(request->error, "answer larger than the limit of 1000 bytes");
}

TEST_F(HttpRequestTest, BodyCutShortIsADataProcessingError) {
    for (const std::string path : {"/cut-length", "/cut-chunked"}) {
        SCOPED_TRACE(path);
        auto request = HttpRequest::Get(server.Url(path), 5);
        Finish(*request);
        EXPECT_EQ(request->result, HttpResult::DataProcessingError);
        // The status line arrived before the body broke off, so the code stays 200 although the
        // request failed.
        EXPECT_EQ(request->responseCode, 200);
        EXPECT_TRUE(request->error.starts_with("transfer closed with")) << request->error;
    }
}

TEST_F(HttpRequestTest, StallBeyondTheTimeoutIsAConnectionError) {
    // The timeout is in seconds and may be a fraction, here 300 ms.
    auto request = HttpRequest::Get(server.Url("/stall"), 0.3);
    Finish(*request);
    EXPECT_EQ(request->result, HttpResult::ConnectionError);
    // No status line came before the timeout, so the code is still 0.
    EXPECT_EQ(request->responseCode, 0);
    EXPECT_TRUE(request->error.starts_with("Operation timed out after")) << request->error;
}

TEST_F(HttpRequestTest, UnreachableAddressesAreConnectionErrors) {
    // Lives through the loop, so that its port goes on refusing connections.
    RefusingPort refusing;
    TempFolder folder;
    // Three different causes end in the same result: a refused connection, a file that does not
    // exist and a scheme that is not supported.
    for (const std::string& url :
         std::vector<std::string>{"http://127.0.0.1:" + std::to_string(refusing.port) + "/x",
                                  "file://" + (folder.path / "missing.txt").string(), "ftp://127.0.0.1/x"}) {
        SCOPED_TRACE(url);
        auto request = HttpRequest::Get(url, 5);
        Finish(*request);
        EXPECT_EQ(request->result, HttpResult::ConnectionError);
        EXPECT_EQ(request->responseCode, 0);
        EXPECT_FALSE(request->error.empty());
    }
}

TEST_F(HttpRequestTest, ReadsFileAddresses) {
    TempFolder folder;
    std::ofstream(folder.path / "data.txt") << "file body";
    // Opening the stream is enough to create the file; nothing is written to it.
    std::ofstream(folder.path / "empty.txt").flush();
    std::filesystem::create_directory(folder.path / "a b");
    std::ofstream(folder.path / "a b" / "data.txt") << "spaced body";
    const std::string data = (folder.path / "data.txt").string();
    const struct {
        std::string url;
        std::string body;
    } cases[] = {
        {"file://" + data, "file body"},
        {"file:///" + data, "file body"},  // "file:////abs": the path "//abs" is "/abs"
        {"file://" + (folder.path / "empty.txt").string(), ""},
        {"file://" + (folder.path / "a b" / "data.txt").string(), "spaced body"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.url);
        auto request = HttpRequest::Get(expected.url, 5);
        Finish(*request);
        EXPECT_EQ(request->result, HttpResult::Success);
        // A file has no HTTP status, so the code stays 0 even on success.
        EXPECT_EQ(request->responseCode, 0);
        EXPECT_EQ(request->Text(), expected.body);
    }
}

TEST_F(HttpRequestTest, HttpsVerifiesPeerAndHost) {
    // Each failing case breaks one check alone. For "unknown issuer" the name fits but the
    // certificate is not in a trusted bundle; for "other host" the certificate is trusted but was
    // made for a name other than 127.0.0.1.
    const struct {
        const char* name;
        std::string subjectAltName;
        bool trustCertificate;
        HttpResult result;
    } cases[] = {
        {"trusted", "IP:127.0.0.1", true, HttpResult::Success},
        {"unknown issuer", "IP:127.0.0.1", false, HttpResult::ConnectionError},
        {"other host", "DNS:other.invalid", true, HttpResult::ConnectionError},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        TempFolder folder;
        const auto files = TestCertificate::Write(folder.path, expected.subjectAltName);
        LoopbackServer secure(
            std::make_unique<httplib::SSLServer>(files.certificateFile.c_str(), files.keyFile.c_str()),
            "https");
        // The certificate file itself serves as the CA bundle. It is set before Get so that the
        // request starts with it.
        HttpClient::Instance().SetCaBundlePath(
            expected.trustCertificate ? std::optional(files.certificateFile) : std::nullopt);
        auto request = HttpRequest::Get(secure.Url("/hello"), 5);
        Finish(*request);
        EXPECT_EQ(request->result, expected.result) << request->error;
        EXPECT_EQ(request->Text(), expected.result == HttpResult::Success ? "hello world" : "");
        // The next case brings a new server and a new certificate, so the client is reset here,
        // while this case's server is still alive.
        HttpClient::ResetForTests();
    }
}

TEST_F(HttpRequestTest, DisposeAbortsARunningRequest) {
    auto request = HttpRequest::Get(server.Url("/stall"), 5);
    // Lets the request get under way, so that Dispose meets a running transfer and not one that
    // has yet to start.
    HttpClient::Instance().Poll(50ms);
    request->Dispose();
    // A second Dispose must do nothing.
    request->Dispose();
    EXPECT_FALSE(HttpClient::Instance().HasPendingWork());
    // The server now sends the answer it held back, and the Poll below gives it time to arrive.
    // The result must stay InProgress, because disposing is not an outcome and a late answer must
    // not set one.
    server.Release();
    HttpClient::Instance().Poll(200ms);
    EXPECT_EQ(request->result, HttpResult::InProgress);
}

TEST_F(HttpRequestTest, DisposeFreesTheBodyAndKeepsTheOutcome) {
    auto request = HttpRequest::Get(server.Url("/status/404"), 5);
    Finish(*request);
    request->Dispose();
    EXPECT_EQ(request->result, HttpResult::ProtocolError);
    EXPECT_EQ(request->responseCode, 404);
    // Dispose frees the body alone; the result and the code read above remain.
    EXPECT_EQ(request->Text(), "");
}

// Awaits the request and records what it saw.
TestTask AwaitRequest(HttpRequest& request, std::vector<std::string>& seen) {
    // Awaiting gives a reference to the finished request, not a copy. The request and seen are
    // held by reference, so both must be alive when the task resumes.
    HttpRequest& finished = co_await request;
    seen.push_back(ToString(finished.result) + " " + finished.Text());
}

TEST_F(HttpRequestTest, AwaitResumesInsideThePollThatFinishesTheRequest) {
    auto request = HttpRequest::Get(server.Url("/hello"), 5);
    std::vector<std::string> seen;
    TestTask task = AwaitRequest(*request, seen);
    // The task ran up to its co_await inside the call above and is now suspended.
    EXPECT_TRUE(seen.empty());
    // While the request is in progress nothing may have been recorded. Once a Poll has set the
    // result the loop ends without another one, so the entry checked below must come from that
    // same Poll.
    while (request->result == HttpResult::InProgress) {
        EXPECT_TRUE(seen.empty());
        HttpClient::Instance().Poll(100ms);
    }
    EXPECT_EQ(seen, std::vector<std::string>{"Success hello world"});
    EXPECT_TRUE(task.Done());
}

TEST_F(HttpRequestTest, AwaitOfAFinishedRequestResumesAtOnce) {
    auto request = HttpRequest::Get(server.Url("/status/500"), 5);
    Finish(*request);
    std::vector<std::string> seen;
    // The result is already there, so the task runs to its end within this call and no Poll is
    // needed.
    TestTask task = AwaitRequest(*request, seen);
    EXPECT_EQ(seen, std::vector<std::string>{"ProtocolError oops"});
    EXPECT_TRUE(task.Done());
}

TEST_F(HttpRequestTest, DisposedRequestResumesNoOne) {
    auto request = HttpRequest::Get(server.Url("/stall"), 5);
    std::vector<std::string> seen;
    TestTask task = AwaitRequest(*request, seen);
    HttpClient::Instance().Poll(50ms);
    // The waiting task is left suspended for good: neither Dispose nor the released answer may
    // resume it.
    request->Dispose();
    server.Release();
    HttpClient::Instance().Poll(200ms);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(task.Done());
    // The suspended frame may outlive the request it waited on.
    request.reset();
    // Destroying the frame also destroys what the co_await left in it. The request is gone by now,
    // so that cleanup must not touch it.
    task.Destroy();
}

TEST_F(HttpRequestTest, DestroyedWaiterIsNotResumed) {
    auto request = HttpRequest::Get(server.Url("/hello"), 5);
    std::vector<std::string> seen;
    TestTask task = AwaitRequest(*request, seen);
    // The opposite order to the test above: the waiter goes first, and the request has to forget
    // it. Otherwise the Poll that finishes the request would resume a destroyed frame.
    task.Destroy();
    Finish(*request);
    EXPECT_EQ(request->result, HttpResult::Success);
    EXPECT_TRUE(seen.empty());
}

// Owns its request, as a component's task does.
TestTask FetchOwned(std::string url, std::vector<std::string>& seen) {
    // The request is a local of the coroutine, so it lives in the frame and is destroyed together
    // with it.
    auto request = HttpRequest::Get(url, 5);
    HttpRequest& finished = co_await *request;
    seen.push_back(ToString(finished.result));
}

TEST_F(HttpRequestTest, DestroyingTheOwnerAbortsItsRequest) {
    std::vector<std::string> seen;
    TestTask task = FetchOwned(server.Url("/stall"), seen);
    HttpClient::Instance().Poll(50ms);
    EXPECT_TRUE(HttpClient::Instance().HasPendingWork());
    // Destroying the suspended frame destroys the request it owns, which must take the running
    // transfer out of the client without a further Poll.
    task.Destroy();
    EXPECT_FALSE(HttpClient::Instance().HasPendingWork());
    EXPECT_TRUE(seen.empty());
}

TestTask AwaitExpectingRefusal(HttpRequest& request, std::vector<std::string>& seen) {
    try {
        // The refusal is thrown at the co_await, inside the second task, so it does not reach the
        // code that started that task.
        co_await request;
    } catch (const std::logic_error&) {
        seen.push_back("refused");
    }
}

TEST_F(HttpRequestTest, SecondWaiterIsRefused) {
    auto request = HttpRequest::Get(server.Url("/hello"), 5);
    std::vector<std::string> first, second;
    TestTask waiting = AwaitRequest(*request, first);
    TestTask refused = AwaitExpectingRefusal(*request, second);
    // The refusal comes at once, before any Poll. It must not displace the first waiter, which
    // still gets its result below.
    EXPECT_EQ(second, std::vector<std::string>{"refused"});
    Finish(*request);
    EXPECT_EQ(first, std::vector<std::string>{"Success hello world"});
}

// Blocks on a second request from inside the resumed task, as a synchronous
// read inside a task does.
TestTask AwaitThenReadBlocking(HttpRequest& first, std::string url, std::vector<std::string>& seen) {
    // The address is used after this suspension, so the coroutine takes it by value: the caller's
    // temporary string is gone by then.
    co_await first;
    auto second = HttpRequest::Get(url, 5);
    // This loop runs inside the Poll that resumed the task, so Poll is entered again before the
    // outer call has returned.
    while (second->result == HttpResult::InProgress)
        HttpClient::Instance().Poll(100ms);
    seen.push_back(first.Text() + " / " + second->Text());
}

TEST_F(HttpRequestTest, ResumedTaskMayPollAgain) {
    auto first = HttpRequest::Get(server.Url("/hello"), 5);
    // A third party to the nested polling: this request may finish during the inner Poll or the
    // outer one, and its waiter must be resumed once in either case.
    auto other = HttpRequest::Get(server.Url("/slow"), 5);
    std::vector<std::string> seen;
    TestTask blocking = AwaitThenReadBlocking(*first, server.Url("/slow"), seen);
    TestTask waiting = AwaitRequest(*other, seen);
    // Waits for both tasks, since one being done says nothing about the other. The bound keeps a
    // lost resumption from hanging the test.
    for (int round = 0; round < 1000 && !(blocking.Done() && waiting.Done()); ++round)
        HttpClient::Instance().Poll(100ms);
    // The two slow answers may finish in either order, so the entries are compared without regard
    // to it.
    EXPECT_THAT(seen, ::testing::UnorderedElementsAre("hello world / 0123456789", "Success 0123456789"));
}

}  // namespace
}  // namespace platform::net
