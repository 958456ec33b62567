// Boot to hand-over on loopback, cold cache (fresh data folder) and warm cache (the data folder of an
// earlier boot): wall time, and its ratio to the network floor measured in the same run: the requests
// the boot waits for on its way to the hand-over, in its order and concurrency, made by a bare libcurl
// multi loop on one connection cache.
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
class CurlFloor {
public:
    CurlFloor() : _multi(curl_multi_init()) {}
    ~CurlFloor() { curl_multi_cleanup(_multi); }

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
    // Cold: the shared-dependency catalog is downloaded together with its hash (there is no local one),
    // downloaded again for the cache, then the hot-update bundle (awaited) runs beside the main catalog,
    // its hash and the metadata bundles.
    const std::vector<std::vector<std::string>> cold = {
        {pointer},
        {version},
        {config},
        {catalog("Catalog_Dependency", ".hash"), catalog("Catalog_Dependency", ".json")},
        {catalog("Catalog_Dependency", ".json")},
        {harness.ContentUrl("Catalog_Dependency_0.bundle"), catalog("Catalog_Main", ".hash"),
         catalog("Catalog_Main", ".json"), harness.ContentUrl("Catalog_Dependency_1.bundle"),
         harness.ContentUrl("Catalog_Dependency_2.bundle")}};
    // Warm: the switches come with the version file of a folder booted before; the catalog and the
    // bundles come from the caches; only the hash is awaited.
    const std::vector<std::vector<std::string>> warm = {
        {pointer}, {version, config}, {catalog("Catalog_Dependency", ".hash")}};

    CurlFloor floor;
    const auto warmData = harness.Folder() / "warm-data";
    harness.RunBoot(warmData);
    floor.Run(cold);
    std::vector<double> coldBoot, warmBoot, coldFloor, warmFloor;
    for (int round = 0; round < Rounds; ++round) {
        const auto coldData = harness.Folder() / ("cold-data-" + std::to_string(round));
        coldBoot.push_back(harness.RunBoot(coldData).handOverMs);
        fs::remove_all(coldData);
        warmBoot.push_back(harness.RunBoot(warmData).handOverMs);
        coldFloor.push_back(floor.Run(cold));
        warmFloor.push_back(floor.Run(warm));
    }
    curl_global_cleanup();

    std::printf("Boot to hand-over on loopback (median of %d rounds, in-process boot, real clock)\n", Rounds);
    std::printf("%6s %12s %12s %8s\n", "cache", "boot ms", "floor ms", "ratio");
    std::printf("%6s %12.2f %12.2f %8.2f\n", "cold", Median(coldBoot), Median(coldFloor),
                Median(coldBoot) / Median(coldFloor));
    std::printf("%6s %12.2f %12.2f %8.2f (target <= 3)\n", "warm", Median(warmBoot), Median(warmFloor),
                Median(warmBoot) / Median(warmFloor));
    std::printf(
        "floor: the requests the boot waits for before the hand-over (%zu groups cold, %zu warm), bare\n"
        "libcurl multi loop; the boot adds the local store's durable saves, the catalog cache's flushed\n"
        "writes (cold), catalog parsing, bundle checks and mapping the hot-update module\n",
        cold.size(), warm.size());
    return 0;
}
