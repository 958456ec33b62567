// Boot to hand-over at phone latency: the in-process boot against the local content server with 50 ms
// on every answer, then with 50 ms on every new connection, cold cache (fresh data folder) and warm
// (the data folder of an earlier boot). Prints the boot times, their ratio to the chain of round trips
// that the data allows (pointer -> {version.txt, config.txt} -> {catalog hash and, cold, the catalog}
// -> {bundles, the main catalog's hash}: 4 cold, 3 warm), the sequential round trips and new
// connections read from the server's request log, and the fsync + fdatasync calls before the hand-over.
#include <fmt/format.h>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BootBenchHarness.h"
#include "SyncCounter.h"

namespace {

using namespace boot_bench;
using namespace std::chrono_literals;

constexpr int Rounds = 7;
constexpr auto Delay = 50ms;

// Notes the time and the sync count at the hand-over line.
class HandOverMark final : public spdlog::sinks::base_sink<std::mutex> {
public:
    struct Mark {
        Clock::time_point time;
        std::size_t syncs = 0;
    };
    std::optional<Mark> Seen() {
        std::lock_guard lock(mutex_);
        return _seen;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        if (!_seen && std::string_view(message.payload.data(), message.payload.size())
                          .starts_with(BootHarness::HandOverPrefix))
            _seen = Mark{Clock::now(), sync_counter::SyncCalls()};
    }
    void flush_() override {}

private:
    std::optional<Mark> _seen;
};

struct Run {
    const char* name;
    std::chrono::milliseconds answerDelay;
    std::chrono::milliseconds connectionDelay;
};

struct BootFigures {
    double handOverMs = 0;
    std::size_t syncs = 0;
    // Requests before the hand-over that each waited for an answer to the one before.
    std::size_t sequentialRequests = 0;
    // New connections before the hand-over, and how many of them followed one another.
    std::size_t connections = 0;
    std::size_t sequentialConnections = 0;
};

// The longest chain of events in which each one comes at least `gap` after the one before it: with every
// answer delayed by `gap`, a request that waited for an answer comes that much after its request.
std::size_t LongestChain(const std::vector<Clock::time_point>& times, Clock::duration gap) {
    std::vector<Clock::time_point> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::size_t> depth(sorted.size(), 1);
    std::size_t longest = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            if (sorted[j] + gap <= sorted[i])
                depth[i] = std::max(depth[i], depth[j] + 1);
        longest = std::max(longest, depth[i]);
    }
    return longest;
}

BootFigures Boot(BootHarness& harness, const fs::path& dataFolder, const Run& run) {
    harness.Server().ClearRequests();
    auto mark = std::make_shared<HandOverMark>();
    bool added = false;
    const std::size_t syncsBefore = sync_counter::SyncCalls();
    auto boot = harness.RunBoot(dataFolder, [&](const platform::engine::LogCapture&) {
        if (!added)
            platform::engine::LogSinks::Instance().Add(mark);
        added = true;
    });
    platform::engine::LogSinks::Instance().Remove(mark);
    auto seen = mark->Seen();
    if (!seen)
        throw std::runtime_error("the hand-over line was not seen");

    BootFigures figures;
    figures.handOverMs = boot.handOverMs;
    figures.syncs = seen->syncs - syncsBefore;
    std::vector<Clock::time_point> requests, connections;
    std::set<int> ports;
    for (const auto& request : harness.Server().Requests()) {
        if (request.time > seen->time)
            continue;
        // An answer that cannot have come before the hand-over was not waited for.
        if (request.time + run.answerDelay <= seen->time)
            requests.push_back(request.time);
        if (ports.insert(request.clientPort).second)
            connections.push_back(request.time);
    }
    figures.sequentialRequests = LongestChain(requests, run.answerDelay);
    figures.connections = connections.size();
    figures.sequentialConnections = LongestChain(connections, run.connectionDelay);
    return figures;
}

template <class F>
double Median(const std::vector<BootFigures>& boots, F figure) {
    std::vector<double> values;
    for (const auto& boot : boots)
        values.push_back(static_cast<double>(figure(boot)));
    return boot_bench::Median(std::move(values));
}

// The median sync count with its range: the main catalog's save and Save race the hand-over, so a
// boot's count depends on which comes first.
std::string SyncFigure(const std::vector<BootFigures>& boots) {
    auto [fewest, most] = std::minmax_element(boots.begin(), boots.end(),
                                              [](const auto& a, const auto& b) { return a.syncs < b.syncs; });
    return fmt::format("{:.0f} ({}-{})", Median(boots, [](const BootFigures& b) { return b.syncs; }),
                       fewest->syncs, most->syncs);
}

}  // namespace

int main() {
    BootHarness harness(SampleBootContent());
    const auto warmData = harness.Folder() / "warm-data";
    harness.RunBoot(warmData);

    std::printf("Boot to hand-over at phone latency (median of %d rounds, in-process boot, real clock)\n",
                Rounds);
    for (const Run& run :
         {Run{"50 ms per answer", Delay, 0ms}, Run{"50 ms per new connection", 0ms, Delay}}) {
        harness.Server().SetAnswerDelay(run.answerDelay);
        harness.Server().SetConnectionDelay(run.connectionDelay);
        std::vector<BootFigures> cold, warm;
        for (int round = 0; round < Rounds; ++round) {
            const auto coldData = harness.Folder() / ("cold-data-" + std::to_string(round));
            cold.push_back(Boot(harness, coldData, run));
            fs::remove_all(coldData);
            warm.push_back(Boot(harness, warmData, run));
        }
        const bool perAnswer = run.answerDelay.count() > 0;
        std::printf("\n%s\n", run.name);
        std::printf("%6s %9s %9s %7s %12s %12s\n", "cache", "boot ms", "chain ms", "ratio",
                    perAnswer ? "seq answers" : "connections", "syncs");
        for (const auto& [name, boots, trips, target] :
             {std::tuple("cold", &cold, 4, "<= 1.15, 4 answers, <= 12 syncs"),
              std::tuple("warm", &warm, 3, "<= 1.15, 3 answers, <= 4 syncs")}) {
            const double chain = trips * static_cast<double>(Delay.count());
            const double boot = Median(*boots, [](const BootFigures& b) { return b.handOverMs; });
            if (perAnswer)
                std::printf("%6s %9.1f %9.0f %7.2f %12.0f %12s  (target %s)\n", name, boot, chain,
                            boot / chain,
                            Median(*boots, [](const BootFigures& b) { return b.sequentialRequests; }),
                            SyncFigure(*boots).c_str(), target);
            else
                std::printf("%6s %9.1f %9.0f %7.2f %5.0f, %.0f seq %12s\n", name, boot, chain, boot / chain,
                            Median(*boots, [](const BootFigures& b) { return b.connections; }),
                            Median(*boots, [](const BootFigures& b) { return b.sequentialConnections; }),
                            SyncFigure(*boots).c_str());
        }
    }
    std::printf(
        "\nchain: the round trips the data allows, 50 ms each; seq answers: the longest run of requests\n"
        "answered before the hand-over that each came at least 50 ms after the one before (with every\n"
        "answer delayed, those that waited for one another); connections: new connections before the\n"
        "hand-over, and the longest run of them that each waited for the one before; syncs: fsync + "
        "fdatasync calls\n"
        "from the start of the boot to the hand-over, median (fewest-most)\n");
    return 0;
}
