// CPU cost of a frame loop's Poll calls while the only request stalls for 5 s.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "BenchHttpServer.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"

namespace {

using Clock = std::chrono::steady_clock;

// User plus system time of the calling thread alone, so work done on other threads, such as a
// server thread, does not show up here.
double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
    constexpr auto Window = std::chrono::seconds(5);
    // One frame at 60 per second. If each Poll uses up its whole frame, the 5 s window holds about
    // 300 polls; a much higher count shows Poll returning early.
    constexpr auto Frame = std::chrono::microseconds(16667);
    BenchHttpServer server;
    auto& client = platform::net::HttpClient::Instance();
    auto request = platform::net::HttpRequest::Get(server.Url("/stall"), 30);

    const double cpuStart = ThreadCpuSeconds();
    const auto start = Clock::now();
    long polls = 0;
    while (Clock::now() - start < Window) {
        client.Poll(Frame);
        ++polls;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = ThreadCpuSeconds() - cpuStart;
    // Comes after both readings, so ending the request costs nothing in the figures.
    request->Dispose();

    std::printf("HTTP idle cost (one stalled request, Poll per 16.7 ms frame)\n");
    std::printf("  wall: %.2f s, polls: %ld, main-thread CPU: %.1f ms\n", wall, polls, cpu * 1e3);
    // The 2 % target allows 100 ms of CPU time in the 5 s window.
    std::printf("  CPU share of one core: %.3f %% (target < 2 %%)\n", 100.0 * cpu / wall);
}
