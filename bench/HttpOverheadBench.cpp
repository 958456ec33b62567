// Per-request overhead of platform/net against a plain libcurl easy loop: the
// same number of small sequential GETs on one keep-alive loopback connection.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchHttpServer.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::net::HttpClient;
using platform::net::HttpRequest;
using platform::net::HttpResult;

constexpr int RequestsPerRound = 500;
constexpr int Rounds = 7;

// Drops the body. Returning the full byte count tells libcurl that everything was taken; any other
// number would end the transfer with a write error. Without a callback libcurl would write the
// body to stdout.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// All requests go through one easy handle, which keeps its connection open between transfers, so
// only the first request on the handle has to connect.
double PlainCurlRound(CURL* easy) {
    const auto start = Clock::now();
    for (int i = 0; i < RequestsPerRound; ++i)
        if (curl_easy_perform(easy) != CURLE_OK)
            std::fprintf(stderr, "plain curl request failed\n");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Finishes each request before starting the next, to match the sequential plain loop. Creating and
// destroying the HttpRequest lies inside the timed loop and is part of the overhead measured.
double ClientRound(const std::string& url) {
    HttpClient& client = HttpClient::Instance();
    const auto start = Clock::now();
    for (int i = 0; i < RequestsPerRound; ++i) {
        auto request = HttpRequest::Get(url, 10);
        while (request->result == HttpResult::InProgress)
            client.Poll(std::chrono::seconds(1));
        if (request->result != HttpResult::Success)
            std::fprintf(stderr, "client request failed\n");
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so the caller's order survives the sort. The list must not be empty; with 7 rounds
// the result is the fourth smallest value.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    BenchHttpServer server;
    const std::string url = server.Url("/small");

    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals in this process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);

    // Warm both connections, then alternate rounds so that machine noise hits both alike.
    PlainCurlRound(easy);
    ClientRound(url);
    std::vector<double> plain, client;
    for (int round = 0; round < Rounds; ++round) {
        plain.push_back(PlainCurlRound(easy));
        client.push_back(ClientRound(url));
    }
    curl_easy_cleanup(easy);

    // From seconds per round to microseconds per request: a round of 0.05 s over 500 requests
    // gives 100 us.
    const double plainPerRequest = Median(plain) / RequestsPerRound * 1e6;
    const double clientPerRequest = Median(client) / RequestsPerRound * 1e6;
    std::printf("HTTP per-request overhead (%d sequential GETs, median of %d rounds)\n", RequestsPerRound,
                Rounds);
    std::printf("  plain libcurl easy loop: %8.1f us/request\n", plainPerRequest);
    std::printf("  platform::net:           %8.1f us/request\n", clientPerRequest);
    std::printf("  ratio:                   %8.2f (target <= 1.20)\n", clientPerRequest / plainPerRequest);
}
