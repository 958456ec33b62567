// Peak heap of a boot whose main catalog has 100k assets, cold cache (downloaded, kept in the catalog
// cache) and warm cache (loaded from it), to the main catalog's outcome, and the process's peak
// resident size.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "BootBenchHarness.h"
#include "HeapCounter.h"
#include "support/MetadataImageBuilder.h"

namespace {

using namespace boot_bench;

constexpr std::size_t MainCatalogAssets = 100000;

double Megabytes(std::size_t bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

struct Figures {
    double peak = 0;
    double ms = 0;
};

Figures MeasuredBoot(BootHarness& harness, const fs::path& data) {
    const std::size_t before = heap_counter::LiveBytes();
    heap_counter::ResetPeak();
    auto boot = harness.RunBoot(data);
    return {Megabytes(heap_counter::PeakBytes() - before), boot.settledMs};
}

}  // namespace

int main() {
    platform::hotupdate::MetadataImageRecipe recipe;
    BootHarness harness(
        {{{"mscorlib.dll", platform::hotupdate::BuildMetadataImage(recipe).bytes}}, MainCatalogAssets});
    const auto catalog =
        harness.Folder() / "served" / BootHarness::ContentTree / "ver12/Catalog_Main/Catalog_Main.json";
    const auto data = harness.Folder() / "data";

    const Figures cold = MeasuredBoot(harness, data);
    const Figures warm = MeasuredBoot(harness, data);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    std::printf("Boot with a main catalog of %zu assets (%.1f MB), to the main catalog's outcome\n",
                MainCatalogAssets, Megabytes(fs::file_size(catalog)));
    std::printf("%6s %14s %10s\n", "cache", "peak heap MB", "ms");
    std::printf("%6s %14.1f %10.1f\n", "cold", cold.peak, cold.ms);
    std::printf("%6s %14.1f %10.1f\n", "warm", warm.peak, warm.ms);
    std::printf(
        "peak heap: growth over the heap before the boot (operator new); the process's peak resident size\n"
        "over both boots: %.1f MB\n",
        static_cast<double>(usage.ru_maxrss) / 1024);
    return 0;
}
