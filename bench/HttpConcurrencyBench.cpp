// 64 parallel GETs of an answer that the server delays by 100 ms, against one
// such GET; both on fresh connections.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchHttpServer.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::net::HttpClient;
using platform::net::HttpRequest;
using platform::net::HttpResult;

constexpr int Parallel = 64;

// Gives the wall time from the first Get until the client reports no pending work. The clock
// starts after the reset, so dropping old state is not counted but opening the connections is.
double Fetch(const std::string& url, int count) {
    HttpClient::ResetForTests();  // no pooled connection from an earlier run
    HttpClient& client = HttpClient::Instance();
    const auto start = Clock::now();
    // Owns the requests until their results are read below, after the clock has stopped.
    std::vector<std::unique_ptr<HttpRequest>> requests;
    for (int i = 0; i < count; ++i)
        requests.push_back(HttpRequest::Get(url, 10));
    while (client.HasPendingWork())
        client.Poll(std::chrono::seconds(1));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // A failed request is only reported on stderr and its time still counts, so the figures mean
    // something only when nothing was reported.
    for (auto& request : requests)
        if (request->result != HttpResult::Success)
            std::fprintf(stderr, "request failed: %s\n", request->error.c_str());
    return seconds;
}

}  // namespace

int main() {
    BenchHttpServer server;
    const std::string url = server.Url("/delay");
    // The result is dropped: this run takes the first-use costs of process and server out of the
    // two measured ones.
    Fetch(url, 1);
    const double one = Fetch(url, 1);
    const double many = Fetch(url, Parallel);
    std::printf("HTTP concurrency (server delay %lld ms)\n",
                static_cast<long long>(BenchHttpServer::Delay.count()));
    std::printf("  1 GET:             %7.1f ms\n", one * 1e3);
    std::printf("  %d parallel GETs:  %7.1f ms\n", Parallel, many * 1e3);
    // With a 100 ms delay, GETs served strictly one after another would bring this near 64.
    std::printf("  ratio:             %7.2f (target <= 1.50)\n", many / one);
}
