// Peak heap of a boot whose main catalog has 100k assets, cold cache (downloaded, kept in the catalog
// cache) and warm cache (loaded from it), to the main catalog's outcome, and the process's peak
// resident size.
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "BootBenchHarness.h"
#include "MetadataImageBuilder.h"

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void Count(void* pointer) {
    const std::size_t live = liveBytes += malloc_usable_size(pointer);
    std::size_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
}

}  // namespace

// The replaced operators pair malloc with free; GCC cannot see that through inlining into the standard
// containers.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    void* pointer = std::malloc(size == 0 ? 1 : size);
    if (!pointer) throw std::bad_alloc();
    Count(pointer);
    return pointer;
}
void operator delete(void* pointer) noexcept {
    if (!pointer) return;
    liveBytes -= malloc_usable_size(pointer);
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace {

using namespace boot_bench;

constexpr std::size_t MainCatalogAssets = 100000;

double Megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

struct Figures {
    double peak = 0;
    double ms = 0;
};

Figures MeasuredBoot(BootHarness& harness, const fs::path& data) {
    const std::size_t before = liveBytes.load();
    peakBytes = before;
    auto boot = harness.RunBoot(data);
    return {Megabytes(peakBytes.load() - before), boot.settledMs};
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
