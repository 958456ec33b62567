// What a byte limit saves on an answer far larger than expected: a 200 MB
// body (no length announced) fetched without a limit, as every request was
// before, and with the 1 MiB limit of the version files. Peak heap and wall
// time per fetch, in one run.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchHttpServer.h"
#include "HeapCounter.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::net::HttpClient;
using platform::net::HttpRequest;
using platform::net::HttpResult;

constexpr int Rounds = 3;

struct Fetch {
    double seconds = 0;
    std::size_t peakBytes = 0;
    HttpResult result = HttpResult::InProgress;
};

Fetch Run(const std::string& url, std::uint64_t maxBytes) {
    heap_counter::ResetPeak();
    const std::size_t before = heap_counter::LiveBytes();
    const auto start = Clock::now();
    auto request = HttpRequest::Get(url, 60, maxBytes);
    while (request->result == HttpResult::InProgress)
        HttpClient::Instance().Poll(std::chrono::seconds(1));
    Fetch fetch{std::chrono::duration<double>(Clock::now() - start).count(),
                heap_counter::PeakBytes() - before, request->result};
    return fetch;
}

Fetch Median(std::vector<Fetch> fetches) {
    std::sort(fetches.begin(), fetches.end(),
              [](const Fetch& a, const Fetch& b) { return a.seconds < b.seconds; });
    return fetches[fetches.size() / 2];
}

void Print(const char* name, const Fetch& fetch) {
    std::printf("  %-24s %8.3f s  peak heap %8.1f MiB  (%s)\n", name, fetch.seconds,
                static_cast<double>(fetch.peakBytes) / (1 << 20),
                platform::net::ToString(fetch.result).c_str());
}

}  // namespace

int main() {
    BenchHttpServer server;
    const std::string url = server.Url("/large");
    std::vector<Fetch> unlimited, limited;
    for (int round = 0; round < Rounds; ++round) {
        unlimited.push_back(Run(url, HttpRequest::NoByteLimit));
        limited.push_back(Run(url, 1 << 20));
    }
    std::printf("A %d MB answer without a length (median of %d rounds)\n",
                static_cast<int>(BenchHttpServer::LargeBytes / 1000000), Rounds);
    Print("no byte limit:", Median(unlimited));
    Print("1 MiB byte limit:", Median(limited));
    return 0;
}
