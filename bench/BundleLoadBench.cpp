// The main thread's frames while a text asset loads from a 32 MB bundle on a local content server, against
// the frames of an idle engine: cold (download, check, cache, unzip) and from the bundle cache; and the
// downloads of that bundle when two loads from it start at the same time. Real clock, 60 frames a second.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ContentPacker/ContentPacker.h"
#include "ContentServer/ContentServer.h"
#include "FrameLoopHarness.h"
#include "content/ContentSystem.h"
#include "engine/EngineSettings.h"
#include "net/HttpClient.h"
#include "support/EngineTestScope.h"

namespace {

namespace fs = std::filesystem;
using platform::content::ContentSystem;
using platform::content::OperationStatus;

constexpr int Runs = 5;
constexpr std::size_t BundleSize = 32u << 20;

void WriteRandom(const fs::path& path, std::size_t size, unsigned seed) {
    fs::create_directories(path.parent_path());
    std::mt19937 random(seed);
    std::vector<std::uint32_t> words(size / 4);
    for (auto& word : words)
        word = random();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
}

// One bundle "big.bundle" of about 32 MB with two assets: "Big" (nearly all of it, random bytes, which no
// compression shrinks) and "Small".
struct Content {
    platform::engine::EngineTestScope scope;
    fs::path root = scope.Folder() / "server";
    tools::ContentServer server{(fs::create_directories(root), root)};

    Content() {
        server.Start();
        WriteRandom(scope.Folder() / "assets/big.bin", BundleSize - 4096, 1);
        WriteRandom(scope.Folder() / "assets/small.bin", 1024, 2);
        tools::PackDescription description;
        description.catalogName = "Catalog_Main";
        description.bundles = {{"big.bundle",
                                false,
                                {{"Big", "big.bin", "TextAsset", std::nullopt, {}, {}},
                                 {"Small", "small.bin", "TextAsset", std::nullopt, {}, {}}}}};
        tools::PackOptions options;
        options.assetsFolder = scope.Folder() / "assets";
        options.catalogFolder = root / "AARes/1/Catalog_Main";
        options.bundleFolder = root / "AARes/1";
        options.baseAddress = server.BaseUrl() + "/AARes/1";
        tools::PackContent(description, options);
    }
    std::string CatalogUrl() const { return server.BaseUrl() + "/AARes/1/Catalog_Main/Catalog_Main.json"; }
    void ClearCache() const {
        fs::remove_all(platform::engine::EngineSettings::Current().persistentDataFolder / "BundleCache");
    }
};

// The longest frame while loading "Big"; cold clears the bundle cache first. The load starts inside a
// measured frame, so work it does before its first wait counts too.
frame_loop::FrameMeasure LoadBig(Content& content, bool cold) {
    if (cold)
        content.ClearCache();
    std::optional<platform::content::OperationHandle<platform::content::TextAsset>> handle;
    auto measure = frame_loop::MeasureFramesUntil([&] {
        if (!handle) {
            handle = ContentSystem::LoadTextAssetAsync("Big");
            return false;
        }
        return handle->IsDone();
    });
    if (handle->Status() != OperationStatus::Succeeded)
        std::printf("  load failed: %s\n", handle->Error().value_or("").c_str());
    handle->Release();
    return measure;
}

// The run whose longest frame ranks at `rank` (0 the shortest) of the runs.
frame_loop::FrameMeasure Ranked(std::vector<frame_loop::FrameMeasure> measures, std::size_t rank) {
    std::nth_element(measures.begin(), measures.begin() + static_cast<std::ptrdiff_t>(rank), measures.end(),
                     [](const auto& a, const auto& b) { return a.longest < b.longest; });
    return measures[rank];
}

void PrintRuns(const char* what, const std::vector<frame_loop::FrameMeasure>& measures, double idle) {
    frame_loop::PrintFrames(what, Ranked(measures, measures.size() - 1), idle);
    frame_loop::PrintFrames("  median run", Ranked(measures, measures.size() / 2), idle);
}

}  // namespace

int main() {
    Content content;
    platform::engine::Engine::SetVirtualClock(false);
    const auto catalog = ContentSystem::LoadContentCatalogAsync(content.CatalogUrl(), false);
    frame_loop::MeasureFramesUntil([&] { return catalog.IsDone(); });
    if (catalog.Status() != OperationStatus::Succeeded) {
        std::printf("catalog failed: %s\n", catalog.Error().value_or("").c_str());
        return 1;
    }
    const double idle = frame_loop::IdleLongestFrame(2);

    std::vector<frame_loop::FrameMeasure> cold, cached;
    for (int run = 0; run < Runs; ++run) {
        cold.push_back(LoadBig(content, true));
        cached.push_back(LoadBig(content, false));
    }

    content.ClearCache();
    const std::size_t before = content.server.RequestCount("/AARes/1/big.bundle");
    const auto big = ContentSystem::LoadTextAssetAsync("Big");
    const auto small = ContentSystem::LoadTextAssetAsync("Small");
    frame_loop::MeasureFramesUntil([&] { return big.IsDone() && small.IsDone(); });
    const std::size_t downloads = content.server.RequestCount("/AARes/1/big.bundle") - before;

    std::printf(
        "Text asset from a %zu MB bundle on a local content server (worst of %d runs, then the median)\n",
        BundleSize >> 20, Runs);
    PrintRuns("cold: download, check, cache, unzip", cold, idle);
    PrintRuns("from the bundle cache", cached, idle);
    std::printf("  two loads from the bundle at the same time: %zu download(s) of it\n", downloads);
    ContentSystem::ResetForTests();
    platform::net::HttpClient::ResetForTests();
    return 0;
}
