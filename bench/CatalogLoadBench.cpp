// Catalog load from a local file (the catalog cache's path) for catalogs of 1k,
// 10k and 100k assets: time, its ratio to a bare simdjson parse of the same
// bytes in the same run, time per asset (flat when the growth is linear), the
// time through the content system's handle, and the heap: peak during a load
// and what the loaded locator keeps; then the longest frame while a 100k-asset
// catalog loads, against idle frames and against the parse inside a frame.
#include <simdjson.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ContentPacker/CatalogWriter.h"
#include "FrameLoopHarness.h"
#include "HeapCounter.h"
#include "content/CatalogParser.h"
#include "content/ContentFileSystem.h"
#include "content/ContentSystem.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "support/EngineTestScope.h"

namespace {

using platform::content::ContentSystem;
using Clock = std::chrono::steady_clock;

std::string Hex(std::size_t index) {
    std::string hash(64, '0');
    for (std::size_t i = 0; i < hash.size(); ++i)
        hash[i] = "0123456789abcdef"[(index * 2654435761u + i * 40503u) % 16];
    return hash;
}

// A catalog shaped like a game's: a bundle per 100 assets, keys of typical
// length, a label per 1000 assets.
std::string MakeCatalog(std::size_t assets) {
    tools::CatalogContent content;
    content.locatorId = "Catalog_Main";
    const std::size_t bundles = std::max<std::size_t>(1, assets / 100);
    for (std::size_t b = 0; b < bundles; ++b)
        content.bundles.push_back(
            {"group_" + std::to_string(b) + ".bundle",
             "http://127.0.0.1:8080/Android/com.example.game/Release/AARes/1.0.3/group_" + std::to_string(b) +
                 ".bundle",
             100000 + b, Hex(b)});
    for (std::size_t a = 0; a < assets; ++a) {
        tools::CatalogAssetEntry asset;
        asset.key = "Assets/Config/Tables/table_" + std::to_string(a) + ".json";
        asset.type = "TextAsset";
        asset.name = "table_" + std::to_string(a) + ".json";
        asset.bundle = static_cast<std::uint32_t>(a / 100);
        if (a % 10 == 0 && bundles > 1)
            asset.dependencies = {static_cast<std::uint32_t>((a / 100 + 1) % bundles)};
        content.assets.push_back(std::move(asset));
    }
    for (std::size_t l = 0; l * 1000 < assets; ++l) {
        tools::CatalogLabelEntry label{"label_" + std::to_string(l), {}};
        for (std::size_t a = l * 1000; a < std::min(assets, (l + 1) * 1000); ++a)
            label.assets.push_back(static_cast<std::uint32_t>(a));
        content.labels.push_back(std::move(label));
    }
    return tools::WriteCatalogJson(content);
}

double Milliseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <class F>
double MedianMilliseconds(int runs, F&& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(Milliseconds(start));
    }
    return Median(std::move(times));
}

// The medians of two jobs run in turns after a warm-up of each, so that a busy
// spell of the machine weighs on both alike.
template <class F, class G>
std::pair<double, double> MedianMillisecondsInTurns(int runs, F&& first, G&& second) {
    first();
    second();
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        first();
        firstTimes.push_back(Milliseconds(start));
        start = Clock::now();
        second();
        secondTimes.push_back(Milliseconds(start));
    }
    return {Median(std::move(firstTimes)), Median(std::move(secondTimes))};
}

// The load runs on a worker and completes through the main-thread context:
// frames run back to back until it has.
platform::content::OperationHandle<std::shared_ptr<const platform::content::ResourceLocator>> Load(
    const std::string& address, bool autoRelease) {
    auto handle = ContentSystem::LoadContentCatalogAsync(address, autoRelease);
    if (!platform::engine::Engine::RunUntil([&] { return handle.IsDone(); }) ||
        handle.Status() != platform::content::OperationStatus::Succeeded)
        std::abort();
    return handle;
}

// The frames while a catalog loads through the content system (its read and
// parse on a worker), against the same read and parse inside a frame, as the
// load ran before it moved to the worker, and against idle frames.
void PrintFrames(const std::filesystem::path& path) {
    const std::string address = "file://" + path.string();
    const double idle = frame_loop::IdleLongestFrame(2);
    bool parsed = false;
    const auto inFrame = frame_loop::MeasureFramesUntil([&] {
        if (!parsed) {
            auto read = platform::content::ContentFileSystem::ReadText(
                path.string(), platform::content::CatalogParser::Padding);
            parsed = read && platform::content::CatalogParser::Parse(read.Value()).locator;
            return false;
        }
        return true;
    });
    auto handle = ContentSystem::LoadContentCatalogAsync(address, true);
    const auto worker = frame_loop::MeasureFramesUntil([&] { return handle.IsDone(); });
    ContentSystem::ResetForTests();
    std::printf("\nFrames (real clock) while a 100k-asset catalog loads from a local file\n");
    frame_loop::PrintFrames("read and parse inside a frame (the load before)", inFrame, idle);
    frame_loop::PrintFrames("content system load, parse on a worker (now)", worker, idle);
}

}  // namespace

int main() {
    platform::engine::EngineTestScope scope;
    platform::engine::Log::SetConsoleEnabled(false);
    const auto folder =
        std::filesystem::temp_directory_path() / ("catalog-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::printf("%8s %9s %11s %11s %7s %10s %12s %12s %12s\n", "assets", "MB", "load ms", "parse ms", "ratio",
                "ns/asset", "handle ms", "peak MB", "kept MB");
    std::filesystem::path framesOf;
    for (std::size_t assets : {1000u, 10000u, 100000u}) {
        const std::string text = MakeCatalog(assets);
        const auto path = folder / ("catalog_" + std::to_string(assets) + ".json");
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        const std::string address = "file://" + path.string();
        const int runs = assets >= 100000 ? 15 : 61;

        const simdjson::padded_string padded(text);
        const auto [parse, load] = MedianMillisecondsInTurns(
            runs,
            [&] {
                simdjson::dom::parser fresh;
                simdjson::dom::element root;
                if (fresh.parse(padded).get(root))
                    std::abort();
            },
            [&] {
                auto read = platform::content::ContentFileSystem::ReadText(
                    path.string(), platform::content::CatalogParser::Padding);
                if (!read || !platform::content::CatalogParser::Parse(read.Value()).locator)
                    std::abort();
            });
        const double endToEnd = MedianMilliseconds(runs, [&] { Load(address, true); });

        ContentSystem::ResetForTests();
        const std::size_t before = heap_counter::LiveBytes();
        heap_counter::ResetPeak();
        const auto handle = Load(address, false);
        const double peak = static_cast<double>(heap_counter::PeakBytes() - before) / (1 << 20);
        handle.Release();
        const double kept = static_cast<double>(heap_counter::LiveBytes() - before) / (1 << 20);
        ContentSystem::ResetForTests();

        std::printf("%8zu %9.2f %11.3f %11.3f %7.2f %10.1f %12.3f %12.2f %12.2f\n", assets,
                    static_cast<double>(text.size()) / (1 << 20), load, parse, load / parse,
                    load * 1e6 / static_cast<double>(assets), endToEnd, peak, kept);
        if (assets == 100000u)
            framesOf = path;
    }
    std::printf(
        "load: file read, parse and locator build, the work of a load's worker job (median of runs);\n"
        "parse: a fresh simdjson DOM parser on the same bytes in memory (runs in turns with the\n"
        "load's, after a warm-up of each); target ratio at most 2;\n"
        "handle: the content system's load to its handle's end, frames included (the worker hands\n"
        "the locator back at a later frame); peak: heap growth during one load through the handle;\n"
        "kept: heap the loaded locator keeps\n");
    PrintFrames(framesOf);
    std::printf("target: longest frame at most idle + 2 ms\n");
    std::filesystem::remove_all(folder);
    return 0;
}
