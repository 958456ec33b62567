#pragma once

// An in-process boot for the boot benches: the player's types and packaged resources, a local content
// server (tools::ContentServer) serving a classic version tree, a shared-dependency catalog (the signed
// bench module and the metadata images, one bundle each) and a main catalog, and one boot at a time on the
// real clock, each in a clean engine with the data folder the bench chooses.

#include <unistd.h>

#include <spdlog/sinks/base_sink.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ContentPacker/CatalogWriter.h"
#include "ContentServer/ContentServer.h"
#include "Script.AOT/LocalSave/LocalStorage.h"
#include "Script.AOT/UI/UITypes.h"
#include "Script/ScriptTypes.h"
#include "Script/Start/VersionUrl.h"
#include "content/ContentHash.h"
#include "engine/Engine.h"
#include "engine/EngineSettings.h"
#include "engine/Log.h"
#include "engine/LogSinks.h"
#include "engine/SceneManager.h"
#include "engine/UiTypes.h"
#include "hotupdate/AssemblySignature.h"
#include "hotupdate/AssemblyVerifier.h"
#include "reflection/Registry.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"
#include "support/MetadataImageBuilder.h"
#include "support/PackCatalog.h"
#include "support/PlayerTypes.h"
#include "support/ResetProcessState.h"

namespace boot_bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}
inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline void WriteText(const fs::path& path, const std::string& text) {
    WriteBytes(path, Bytes(text.begin(), text.end()));
}
inline double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Notes when the first line with each of some prefixes is written (the frame loop's checks come only at
// frame ends).
class LineClock final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit LineClock(std::vector<std::string> prefixes)
        : _prefixes(std::move(prefixes)), _seen(_prefixes.size()) {}
    // When the first line with the index-th prefix was written.
    std::optional<Clock::time_point> Seen(std::size_t index) {
        std::lock_guard lock(mutex_);
        return _seen[index];
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        const std::string_view text(message.payload.data(), message.payload.size());
        for (std::size_t i = 0; i < _prefixes.size(); ++i)
            if (!_seen[i] && text.starts_with(_prefixes[i]))
                _seen[i] = Clock::now();
    }
    void flush_() override {}

private:
    std::vector<std::string> _prefixes;
    std::vector<std::optional<Clock::time_point>> _seen;
};

// A step of the boot on its way to the hand-over, as its first line: a name and the line's prefix.
struct Milestone {
    const char* name;
    const char* prefix;
};

struct BootContent {
    // Content key (and asset name) and bytes of each metadata image.
    std::vector<std::pair<std::string, Bytes>> metadata;
    // Assets of the main catalog; its bundles are never loaded.
    std::size_t mainCatalogAssets = 1;
};

// The demo's boot content: two generated metadata images and a main catalog of one asset.
inline BootContent SampleBootContent() {
    auto image = [](const std::string& name, std::uint8_t mark) {
        platform::hotupdate::MetadataImageRecipe recipe;
        recipe.moduleName = name;
        recipe.mvid.fill(mark);
        return platform::hotupdate::BuildMetadataImage(recipe).bytes;
    };
    return {{{"mscorlib.dll", image("mscorlib.dll", 1)}, {"System.dll", image("System.dll", 2)}}, 1};
}

// The middle value (the upper one of an even count).
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class BootHarness {
public:
    static constexpr const char* Tree = "zub/Android/com.fensdk.trelk.a1/Release/AARes";
    static constexpr const char* ContentTree = "cdn/Android/com.fensdk.trelk.a1/Release/AARes";
    static constexpr const char* HandOverPrefix = "[GameLauncher] [耗时] GameLauncher总耗时: ";
    // The steps of a classic boot, the hand-over last (the first hash line is the shared-dependency
    // catalog's).
    static const std::vector<Milestone>& Milestones() {
        static const std::vector<Milestone> milestones = {
            {"pointer file", "[GameLauncher] 远程当前指向的版本："},
            {"version and switch files", "[GameLauncher] 远程开关配置加载成功"},
            {"dependency catalog hash", "[GameLauncher] 远程 hash: "},
            {"dependency catalog", "[GameLauncher] 共依赖Catalog加载成功"},
            {"main catalog flag saved", "[GameLauncher] 开始加载 Catalog: Catalog_Main"},
            {"hot-update image checked", "[GameLauncher] 热更DLL加载成功"},
            {"hot-update mapped", "[GameLauncher] 热更程序集加载成功"},
            {"hand-over", HandOverPrefix}};
        return milestones;
    }

    explicit BootHarness(const BootContent& content)
        : _folder(fs::temp_directory_path() / ("boot-bench-" + std::to_string(getpid()))),
          _key(platform::hotupdate::GenerateSigningKey()),
          _metadataCount(content.metadata.size()) {
        platform::engine::Log::SetConsoleEnabled(false);
        fs::remove_all(_folder);
        fs::create_directories(_folder / "served");
        _server = std::make_unique<tools::ContentServer>(_folder / "served");
        _server->Start();
        WriteContent(content);
    }
    ~BootHarness() {
        _server.reset();
        fs::remove_all(_folder);
    }
    BootHarness(const BootHarness&) = delete;
    BootHarness& operator=(const BootHarness&) = delete;

    const fs::path& Folder() const { return _folder; }
    tools::ContentServer& Server() { return *_server; }
    std::string BaseUrl() const { return _server->BaseUrl(); }
    std::string ContentUrl(const std::string& path) const {
        return BaseUrl() + "/" + ContentTree + "/ver12/" + path;
    }
    std::string VersionUrl(const std::string& path) const { return BaseUrl() + "/" + Tree + "/" + path; }

    struct Boot {
        // From the load of the first scene to the hand-over.
        double handOverMs = 0;
        // To the frame in which the main catalog had an outcome and the worker's lines were written.
        double settledMs = 0;
        // From the load of the first scene to each of Milestones(); -1 for one not seen.
        std::vector<double> milestoneMs;
    };
    // One boot with `dataFolder` as the persistent data folder; `perFrame` runs after each frame until the
    // boot has settled. Throws when it does not settle within a minute.
    Boot RunBoot(const fs::path& dataFolder,
                 const std::function<void(const platform::engine::LogCapture&)>& perFrame = {}) {
        platform::engine::EngineTestScope scope;
        ResetProcessState();
        platform::engine::Engine::SetVirtualClock(false);
        platform::engine::EngineSettings::Current().persistentDataFolder = dataFolder;
        for (const char* resource : {"scenes.json", "scenes/Launch.json", "messagePanel.json"})
            scope.WriteResource(resource, ReadText(fs::path(BENCH_REPO_RESOURCES) / resource));
        scope.WriteResource("buildconfig.json", "{}");
        scope.WriteResource("buglyconfig.json", "{}");
        ::VersionUrl::OverrideUrl(BaseUrl() + "/zub");
        platform::engine::LogCapture log;
        std::vector<std::string> prefixes;
        for (const auto& milestone : Milestones())
            prefixes.emplace_back(milestone.prefix);
        auto lines = std::make_shared<LineClock>(std::move(prefixes));
        const std::size_t handOver = Milestones().size() - 1;
        platform::engine::LogSinks::Instance().Add(lines);

        Boot boot;
        const auto start = Clock::now();
        platform::engine::SceneManager::LoadScene(0);
        bool settled = platform::engine::Engine::RunUntil(
            [&] {
                if (perFrame)
                    perFrame(log);
                return lines->Seen(handOver) &&
                       AOT::LocalSave::LocalStorage::GetInt("CatalogLoaded_Catalog_Main", 0) != 0 &&
                       RegisteredLines(log) == _metadataCount;
            },
            60, std::chrono::seconds(60));
        boot.settledMs = MillisecondsSince(start);
        platform::engine::LogSinks::Instance().Remove(lines);
        if (!settled || !log.Contains("EntryScene.Awake"))
            throw std::runtime_error("the boot did not hand over");
        for (std::size_t i = 0; i < Milestones().size(); ++i) {
            const auto seen = lines->Seen(i);
            boot.milestoneMs.push_back(seen ? std::chrono::duration<double, std::milli>(*seen - start).count()
                                            : -1);
        }
        boot.handOverMs = boot.milestoneMs[handOver];
        platform::engine::Engine::ResetForTests();
        ResetProcessState();
        return boot;
    }

    // The worker's lines so far.
    static std::size_t RegisteredLines(const platform::engine::LogCapture& log) {
        std::size_t count = 0;
        for (const auto& text : log.Texts())
            count += text.starts_with("加载dll，");
        return count;
    }

private:
    static std::string ReadText(const fs::path& path) {
        auto bytes = ReadBytes(path);
        return {bytes.begin(), bytes.end()};
    }

    void ResetProcessState() {
        test_support::RegisterPlayerTypes("Bench");
        test_support::ResetProcessState();
        platform::hotupdate::AssemblyVerifier::SetTrustedPublicKey(_key.publicKey);
    }

    // One bundle per asset, each asset named after its key.
    void Pack(const std::string& catalog, const std::vector<std::pair<std::string, Bytes>>& assets) const {
        std::vector<test_support::PackedAsset> packed;
        for (const auto& [key, bytes] : assets)
            packed.push_back({key, key, bytes});
        test_support::PackCatalog(catalog, packed,
                                  test_support::PackPlaces::InVersionFolder(
                                      _folder / "pack", _folder / "served" / ContentTree / "ver12",
                                      BaseUrl() + "/" + ContentTree + "/ver12"));
    }

    // A main catalog of `assets` assets in bundles of 100 that nothing loads.
    void WriteMainCatalog(std::size_t assets) const {
        tools::CatalogContent content;
        content.locatorId = "Catalog_Main";
        for (std::size_t b = 0; b * 100 < assets; ++b)
            content.bundles.push_back({"main_" + std::to_string(b) + ".bundle",
                                       ContentUrl("main_" + std::to_string(b) + ".bundle"), 1000,
                                       std::string(64, 'a')});
        for (std::size_t a = 0; a < assets; ++a)
            content.assets.push_back({"Assets/Config/Tables/table_" + std::to_string(a) + ".json",
                                      "TextAsset",
                                      "table_" + std::to_string(a) + ".json",
                                      static_cast<std::uint32_t>(a / 100),
                                      {}});
        const std::string text = tools::WriteCatalogJson(content);
        const Bytes bytes(text.begin(), text.end());
        const auto folder = _folder / "served" / ContentTree / "ver12" / "Catalog_Main";
        WriteBytes(folder / "Catalog_Main.json", bytes);
        WriteText(folder / "Catalog_Main.hash", platform::content::ContentHash(bytes));
    }

    void WriteContent(const BootContent& content) const {
        std::string metadataList;
        for (const auto& [key, bytes] : content.metadata)
            metadataList += (metadataList.empty() ? "\"" : ", \"") + key + "\"";
        WriteText(_folder / "served" / Tree / "baseVersion1.0.0.txt", "ver12");
        WriteText(_folder / "served" / Tree / "ver12/version.txt",
                  R"({"remotePath": ")" + BaseUrl() +
                      R"(/cdn", "dllAddress": "HotUpdate.dll", "catalogName": "Catalog_Main",)"
                      R"( "hasCatalogDependency": true, "metadataDllList": [)" +
                      metadataList + "]}");
        WriteText(_folder / "served" / Tree / "ver12/config.txt", R"({"enableBugly": false})");
        std::vector<std::pair<std::string, Bytes>> dependency = {
            {"HotUpdate.dll",
             platform::hotupdate::SignImage(ReadBytes(BENCH_HOTUPDATE_MODULE), _key.privateKeyPem)}};
        dependency.insert(dependency.end(), content.metadata.begin(), content.metadata.end());
        Pack("Catalog_Dependency", dependency);
        WriteMainCatalog(content.mainCatalogAssets);
    }

    fs::path _folder;
    platform::hotupdate::SigningKey _key;
    std::size_t _metadataCount;
    std::unique_ptr<tools::ContentServer> _server;
};

}  // namespace boot_bench
