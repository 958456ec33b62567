// Boot to hand-over on loopback, cold cache (fresh data folder) and warm cache (the data folder of an
// earlier boot): wall time, and its ratio to the network floor measured in the same run: the requests
// the boot waits for on its way to the hand-over, in its order and concurrency, made by a bare libcurl
// multi loop.
//
// The floor is measured two ways. "fresh": each run starts with an empty connection cache (a multi handle
// of its own), so it opens its connections as a boot does (a boot is a new process on a phone, with no
// connection to reuse); the ratio is judged on this one. "kept-open": one multi handle for all runs, so a
// run reuses the connections of the runs before and pays no connection set-up; shown for comparison.
//
// Then where the boot's time goes: when the first line of each of its steps was written.
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BootBenchHarness.h"

namespace {

using namespace boot_bench;

constexpr int Rounds = 15;

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// The boot's requests as groups: each group starts when the one before has ended and runs its requests
// at the same time; the last group ends with its first request (the one the hand-over waits for).
// A floor with a connection cache of its own: every connection it reuses was opened by its own runs.
class CurlFloor {
public:
    CurlFloor() : _multi(curl_multi_init()) {}
    ~CurlFloor() { curl_multi_cleanup(_multi); }
    CurlFloor(const CurlFloor&) = delete;
    CurlFloor& operator=(const CurlFloor&) = delete;

    double Run(const std::vector<std::vector<std::string>>& groups) {
        const auto start = Clock::now();
        double end = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            std::vector<CURL*> easies;
            for (const auto& url : groups[g]) {
                CURL* easy = curl_easy_init();
                curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
                curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
                curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
                curl_multi_add_handle(_multi, easy);
                easies.push_back(easy);
            }
            std::size_t left = easies.size();
            while (left > 0) {
                int running = 0;
                curl_multi_perform(_multi, &running);
                int queued = 0;
                while (CURLMsg* message = curl_multi_info_read(_multi, &queued)) {
                    if (message->msg != CURLMSG_DONE)
                        continue;
                    if (message->data.result != CURLE_OK)
                        std::fprintf(stderr, "floor request failed\n");
                    if (g + 1 == groups.size() && message->easy_handle == easies.front())
                        end = MillisecondsSince(start);
                    --left;
                }
                if (left > 0)
                    curl_multi_poll(_multi, nullptr, 0, 100, nullptr);
            }
            for (CURL* easy : easies) {
                curl_multi_remove_handle(_multi, easy);
                curl_easy_cleanup(easy);
            }
        }
        return end;
    }

private:
    CURLM* _multi;
};

}  // namespace

int main() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    BootHarness harness(SampleBootContent());
    auto catalog = [&](const std::string& name, const char* extension) {
        return harness.ContentUrl(name + "/" + name + extension);
    };
    const std::string pointer = harness.VersionUrl("baseVersion1.0.0.txt?t=1");
    const std::string version = harness.VersionUrl("ver12/version.txt");
    const std::string config = harness.VersionUrl("ver12/config.txt");
    // Cold: the shared-dependency catalog is downloaded together with its hash (there is no local one;
    // the cache keeps the bytes loaded), then the hot-update bundle (awaited) runs beside the main
    // catalog, its hash and the metadata bundles.
    const std::vector<std::vector<std::string>> cold = {
        {pointer},
        {version},
        {config},
        {catalog("Catalog_Dependency", ".hash"), catalog("Catalog_Dependency", ".json")},
        {harness.ContentUrl("Catalog_Dependency_0.bundle"), catalog("Catalog_Main", ".hash"),
         catalog("Catalog_Main", ".json"), harness.ContentUrl("Catalog_Dependency_1.bundle"),
         harness.ContentUrl("Catalog_Dependency_2.bundle")}};
    // Warm: the switches come with the version file of a folder booted before; the catalog and the
    // bundles come from the caches; only the hash is awaited.
    const std::vector<std::vector<std::string>> warm = {
        {pointer}, {version, config}, {catalog("Catalog_Dependency", ".hash")}};

    CurlFloor keptOpen;
    auto fresh = [](const std::vector<std::vector<std::string>>& groups) { return CurlFloor().Run(groups); };
    const auto warmData = harness.Folder() / "warm-data";
    harness.RunBoot(warmData);
    keptOpen.Run(cold);
    std::vector<double> coldBoot, warmBoot, coldFresh, warmFresh, coldKept, warmKept;
    std::vector<BootHarness::Boot> coldBoots, warmBoots;
    for (int round = 0; round < Rounds; ++round) {
        const auto coldData = harness.Folder() / ("cold-data-" + std::to_string(round));
        coldBoots.push_back(harness.RunBoot(coldData));
        coldBoot.push_back(coldBoots.back().handOverMs);
        fs::remove_all(coldData);
        warmBoots.push_back(harness.RunBoot(warmData));
        warmBoot.push_back(warmBoots.back().handOverMs);
        coldFresh.push_back(fresh(cold));
        warmFresh.push_back(fresh(warm));
        coldKept.push_back(keptOpen.Run(cold));
        warmKept.push_back(keptOpen.Run(warm));
    }
    curl_global_cleanup();

    std::printf("Boot to hand-over on loopback (median of %d rounds, in-process boot, real clock)\n", Rounds);
    std::printf("%6s %10s %12s %8s %16s %8s\n", "cache", "boot ms", "fresh ms", "ratio", "kept-open ms",
                "ratio");
    auto row = [](const char* cache, double boot, double freshFloor, double keptFloor, const char* note) {
        std::printf("%6s %10.2f %12.2f %8.2f %16.2f %8.2f%s\n", cache, boot, freshFloor, boot / freshFloor,
                    keptFloor, boot / keptFloor, note);
    };
    row("cold", Median(coldBoot), Median(coldFresh), Median(coldKept), "");
    row("warm", Median(warmBoot), Median(warmFresh), Median(warmKept), " (target: fresh ratio <= 3)");
    std::printf(
        "floor: the requests the boot waits for before the hand-over (%zu groups cold, %zu warm), bare\n"
        "libcurl multi loop; fresh: a new connection cache per run, as a boot has; kept-open: connections\n"
        "of earlier runs reused. The boot adds the local store's durable saves, the catalog cache's flushed\n"
        "writes (cold), catalog parsing, bundle checks and mapping the hot-update module\n",
        cold.size(), warm.size());

    // Where the boot's time goes: when each step's first line was written (median over the rounds) and
    // the time from the step before.
    auto at = [](const std::vector<BootHarness::Boot>& boots, std::size_t step) {
        std::vector<double> times;
        for (const auto& boot : boots)
            times.push_back(boot.milestoneMs[step]);
        return Median(times);
    };
    std::printf("\n%-26s %10s %10s %10s %10s\n", "step (first line)", "cold at", "cold step", "warm at",
                "warm step");
    double coldBefore = 0, warmBefore = 0;
    for (std::size_t step = 0; step < BootHarness::Milestones().size(); ++step) {
        const double coldAt = at(coldBoots, step), warmAt = at(warmBoots, step);
        std::printf("%-26s %10.2f %10.2f %10.2f %10.2f\n", BootHarness::Milestones()[step].name, coldAt,
                    coldAt - coldBefore, warmAt, warmAt - warmBefore);
        coldBefore = coldAt;
        warmBefore = warmAt;
    }
    std::printf(
        "steps: when the first line of each was written, from the load of the first scene (median).\n"
        "Before \"main catalog flag saved\" the store makes the flag durable; from the dependency catalog\n"
        "on, the hot-update image is fetched (bundle cache or server), unzipped, its signature checked and\n"
        "written for mapping on the pool; \"mapped\" is the mapping and the registration of its types\n");
    return 0;
}
