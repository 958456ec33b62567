/*
 * Runs the catalog loader against a local content server and a temporary data folder, and checks
 * which copy it loads, what it leaves in its cache, its log lines and the order of its file
 * operations. A test places catalogs and hashes on both sides, starts RunLoad as an engine task
 * and pumps the engine until the Outcome is done; the locator id tells which copy won. Faults come
 * from the server or from the file system's injector, and one test kills a child process in the
 * middle of saving. The content system, the HTTP client and the injector keep static state, which
 * the fixture resets after each test.
 */
#include "Script.AOT/Addressables/CatalogLoader.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentServer/ContentServer.h"
#include "Script.AOT/Addressables/CatalogFileSystem.h"
#include "content/ContentHash.h"
#include "content/ContentSystem.h"
#include "engine/Engine.h"
#include "engine/EngineSettings.h"
#include "engine/WallClock.h"
#include "net/HttpClient.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace AOT::Addressables {
namespace {

namespace fs = std::filesystem;
using platform::content::ContentSystem;
using platform::content::InternalId;
using platform::content::ResourceLocation;
using platform::engine::Engine;
using platform::engine::LogLevel;
using platform::engine::Task;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Handed to the loader as its log prefix, so the expected lines of a load start with it; the
// clearing functions take no prefix and log under "[CatalogLoader]".
constexpr const char* Prefix = "[GameLauncher]";

// Creates the parent folders first, so callers may name a nested path at once. Binary mode keeps
// line ends such as "\r\n" exactly as given, which the hash trimming cases depend on.
void WriteFile(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Returns nullopt for a path that is not a regular file, which keeps "no file" apart from "empty
// file" in comparisons. It reads with a plain stream instead of CatalogFileSystem, so an injected
// ReadText fault does not disturb the checks.
std::optional<std::string> ReadFile(const fs::path& path) {
    if (!fs::is_regular_file(path))
        return std::nullopt;
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The smallest catalog whose locator id tells where it was loaded from.
std::string CatalogText(const std::string& locatorId) {
    // The id is pasted in without escaping, so it must hold no quote or backslash. "local" gives
    // {"formatVersion":1,"locatorId":"local","bundles":[],"assets":[]}.
    return R"({"formatVersion":1,"locatorId":")" + locatorId + R"(","bundles":[],"assets":[]})";
}

// Reports are counted instead of flagged, so that a callback run twice, or both callbacks run for
// one load, shows up in the checks.
struct Outcome {
    bool done = false;
    int successes = 0;
    int failures = 0;
    std::string locatorId;
    std::string failure;
};

// Strings and the callback are taken by value because the coroutine can suspend and outlive the
// caller's arguments. The outcome is only pointed to, so it must stay alive until done is set.
Task<> RunLoad(std::string remotePath, std::string name, bool autoRelease, Outcome* outcome,
               std::function<void()> onReport) {
    co_await CatalogLoader::LoadCatalogAsync(
        remotePath, name,
        [=](std::shared_ptr<const platform::content::ResourceLocator> locator) {
            ++outcome->successes;
            // A null locator is recorded as "none", which makes a wrong result fail an id
            // comparison instead of crashing the test.
            outcome->locatorId = locator ? std::string(locator->Id()) : "none";
            if (onReport)
                onReport();
        },
        [=](const std::string& message) {
            ++outcome->failures;
            outcome->failure = message;
            if (onReport)
                onReport();
        },
        autoRelease, Prefix);
    // Set after the awaited load has returned, not in the callbacks, so a waiting test also sees
    // what the loader does after its report.
    outcome->done = true;
}

// A content server holding "Catalog_Main" (locator id "server"), its hash "H1",
// and the cache folder of the persistent data folder.
class CatalogLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 2025-01-02 03:04:05 UTC: every line ends with the stamp of this time.
        platform::engine::WallClock::FixForTests(
            platform::engine::WallClock::TimePoint(std::chrono::seconds(1735787045)));
        fs::create_directories(_serverRoot);
        _server = std::make_unique<tools::ContentServer>(_serverRoot);
        _server->Start();
        // The default pair on the server. Tests that need another catalog or hash overwrite it
        // before they load.
        ServeCatalog(CatalogText("server"), "H1");
    }
    // Runs before the fixture's members are destroyed, so the static state is reset while the
    // server and the temporary folder still exist.
    void TearDown() override {
        CatalogFileSystem::SetFaultInjectorForTests(nullptr);
        ContentSystem::ResetForTests();
        platform::net::HttpClient::ResetForTests();
    }

    // A hash of nullopt deletes the file, so the hash request gets a 404, whereas an empty string
    // serves an empty file. The loader logs these two cases differently.
    void ServeCatalog(const std::string& catalog, std::optional<std::string> hash) {
        WriteFile(_serverRoot / "Catalog_Main/Catalog_Main.json", catalog);
        if (hash)
            WriteFile(_serverRoot / "Catalog_Main/Catalog_Main.hash", *hash);
        else
            fs::remove(_serverRoot / "Catalog_Main/Catalog_Main.hash");
    }
    // Has no extension: the loader appends ".json" for the catalog and ".hash" for its hash.
    std::string RemotePath() const { return _server->BaseUrl() + "/Catalog_Main/Catalog_Main"; }
    fs::path LocalDir() const { return _scope.Folder() / "data/AddressablesCatalog/Catalog_Main"; }
    fs::path LocalCatalog() const { return LocalDir() / "Catalog_Main.json"; }
    fs::path LocalHash() const { return LocalDir() / "Catalog_Main.hash"; }
    // Writes only what is given. A nullopt leaves a file from an earlier step in place, so it
    // means "absent" only while the cache is still empty.
    void WriteLocal(std::optional<std::string> catalog, std::optional<std::string> hash) {
        fs::create_directories(LocalDir());
        if (catalog)
            WriteFile(LocalCatalog(), *catalog);
        if (hash)
            WriteFile(LocalHash(), *hash);
    }
    // Counts over the whole test, so a test with several loads has to subtract an earlier count or
    // clear the server's requests.
    std::size_t CatalogRequests() const { return _server->RequestCount("/Catalog_Main/Catalog_Main.json"); }

    Outcome Load(std::string name = "Catalog_Main", bool autoRelease = true,
                 std::function<void()> onReport = {}) {
        // The task writes to this local through a pointer, so the function has to pump the engine
        // until done is set before it returns. The check is an EXPECT because ASSERT macros cannot
        // be used in a function that returns a value.
        Outcome outcome;
        Engine::StartTask(RunLoad(RemotePath(), std::move(name), autoRelease, &outcome, std::move(onReport)));
        EXPECT_TRUE(Engine::RunUntil([&] { return outcome.done; }));
        return outcome;
    }

    // The loader's lines, without their time stamps (checked here), at the level.
    std::vector<std::string> Lines(std::optional<LogLevel> level = std::nullopt) const {
        // The wall clock is fixed in SetUp, so the stamp made here equals the one the logged lines
        // carry.
        const std::string stamp = " " + platform::engine::WallClock::LogTimeStamp();
        std::vector<std::string> lines;
        for (const auto& line : _log.Lines()) {
            // The capture holds lines of other engine parts too; only those with one of the
            // loader's two prefixes are kept.
            if (!line.text.starts_with(Prefix) && !line.text.starts_with("[CatalogLoader]"))
                continue;
            if (level && line.level != *level)
                continue;
            const std::string_view text = line.text;
            EXPECT_TRUE(text.ends_with(stamp)) << line.text;
            // A line without the stamp has already failed the check above; it is then kept whole,
            // so that the comparison in the test prints its full text.
            lines.emplace_back(text.substr(0, text.size() - (text.ends_with(stamp) ? stamp.size() : 0)));
        }
        return lines;
    }
    std::vector<std::string> StartLines() const {
        return {std::string(Prefix) + " 开始加载 Catalog: Catalog_Main",
                std::string(Prefix) + " 远程路径: " + RemotePath() + ".json",
                std::string(Prefix) + " 本地路径: " + LocalCatalog().string()};
    }
    // Builds the full expected log of a load of Catalog_Main: the three start lines, then each
    // text with the prefix in front. The texts begin with their own space. The cache path differs
    // from run to run, so they name it as "{catalog}".
    std::vector<std::string> Expand(const std::vector<std::string>& texts) const {
        std::vector<std::string> lines = StartLines();
        for (std::string text : texts) {
            // The placeholder is 9 characters long, which is the length passed to replace.
            for (auto at = text.find("{catalog}"); at != std::string::npos; at = text.find("{catalog}"))
                text.replace(at, 9, LocalCatalog().string());
            lines.push_back(Prefix + text);
        }
        return lines;
    }

    // Declared first because the initializer of _serverRoot asks it for the folder. Members are
    // destroyed in reverse order, so the server is gone before the scope.
    platform::engine::EngineTestScope _scope;
    platform::engine::LogCapture _log;
    fs::path _serverRoot = _scope.Folder() / "server";
    std::unique_ptr<tools::ContentServer> _server;
};

// Like the case tables, these hold lines without the prefix. ServerLoad ends a load from the
// server that saves nothing; SavedLines follows it when the pair was written to the cache.
const std::vector<std::string> ServerLoad = {" 从远程加载 catalog", " 远程 catalog 加载成功"};
const std::vector<std::string> SavedLines = {" 远程 catalog 下载完成，准备保存到本地",
                                             " catalog 和 hash 已同步保存到本地: {catalog}"};

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The fixture has a method of the same name. Name lookup before "::" ignores functions, so
// LocalCatalog::Valid still means this enum inside the tests, while LocalCatalog() calls the
// method.
enum class LocalCatalog { Missing, Valid, Broken };

struct ChoiceCase {
    std::string name;
    // None: the server has no hash file.
    std::optional<std::string> serverHash;
    // None: no cached hash file.
    std::optional<std::string> localHash;
    // The hash file exists, but reading it throws; the loader must treat this like having no local
    // hash.
    bool localHashUnreadable = false;
    LocalCatalog localCatalog = LocalCatalog::Valid;
    // The lines after the three start lines; a line ending in "*" matches by its beginning.
    std::vector<std::string> lines;
    // Tells which copy the load must end with, the cached one or the server's. The saved flag
    // tells whether the cached pair must have been replaced; no case sets both.
    bool fromLocal = false;
    bool saved = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.name;
}

class CatalogLoaderChoiceTest : public CatalogLoaderTest, public ::testing::WithParamInterface<ChoiceCase> {};

// One load per row of the table below. The row sets up both sides, and the test then checks the
// result, the complete log, the addresses asked for and the files left in the cache.
TEST_P(CatalogLoaderChoiceTest, ChoosesTheCopyAndSavesAsTheHashesSay) {
    const ChoiceCase& c = GetParam();
    ServeCatalog(CatalogText("server"), c.serverHash);
    const std::optional<std::string> localCatalog =
        c.localCatalog == LocalCatalog::Valid    ? std::optional(CatalogText("local"))
        : c.localCatalog == LocalCatalog::Broken ? std::optional<std::string>("{\"formatVersion\":1,")
                                                 : std::nullopt;
    WriteLocal(localCatalog, c.localHash);
    if (c.localHashUnreadable) {
        CatalogFileSystem::SetFaultInjectorForTests(
            [](CatalogFileSystem::Operation operation, const std::string&) {
                // Only reads fail; the writes, deletes and moves of the save that follows still
                // work, so this case ends with a new pair.
                if (operation == CatalogFileSystem::Operation::ReadText)
                    throw std::runtime_error("injected read failure");
            });
    }
    std::vector<std::string> catalogAddresses;
    // Records the address of every location the content system resolves and hands it back
    // unchanged, so the test can tell whether the cached file was tried at all, even when that
    // load failed.
    ContentSystem::SetInternalIdTransform([&](const ResourceLocation* location) -> std::optional<InternalId> {
        catalogAddresses.push_back(location->internalId);
        return InternalId::Borrow(location->internalId);
    });

    const Outcome outcome = Load();

    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(outcome.locatorId, c.fromLocal ? "local" : "server");
    const auto expected = Expand(c.lines);
    const auto lines = Lines();
    // Has to be an ASSERT: the loop indexes both lists with the same position and would run past
    // the shorter one.
    ASSERT_EQ(lines.size(), expected.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (expected[i].ends_with("*"))
            EXPECT_TRUE(lines[i].starts_with(expected[i].substr(0, expected[i].size() - 1))) << lines[i];
        else
            EXPECT_EQ(lines[i], expected[i]);
    }
    // The local copy is read through a file address with four slashes.
    const bool triesLocal =
        std::count(c.lines.begin(), c.lines.end(), " hash 一致，尝试加载本地 catalog") == 1;
    // The local path starts with a slash itself, hence the fourth one. A broken local copy counts
    // as tried too, so LocalLoadFails expects 1 here although its catalog comes from the server.
    EXPECT_EQ(
        std::count(catalogAddresses.begin(), catalogAddresses.end(), "file:///" + LocalCatalog().string()),
        triesLocal ? 1 : 0);
    // One request serves the load and the save.
    EXPECT_EQ(CatalogRequests(), c.fromLocal ? 0u : 1u);
    if (c.saved) {
        // A saved row must have a server hash with some visible character, since it is
        // dereferenced and trimmed here. For " H1\n", begin is 1 and end is 2, so substr(1, 2)
        // gives "H1", the form the cache must hold.
        const std::string& served = *c.serverHash;
        const auto begin = served.find_first_not_of(" \t\r\n");
        const auto end = served.find_last_not_of(" \t\r\n");
        EXPECT_EQ(ReadFile(LocalCatalog()), CatalogText("server"));
        EXPECT_EQ(ReadFile(LocalHash()), served.substr(begin, end - begin + 1));
    } else {
        // Nothing was saved, so both files must be exactly as set up. In
        // EqualAfterTrimmingUnicodeSpace the cached hash stays " H1\n": trimming is for the
        // comparison and does not rewrite the file.
        EXPECT_EQ(ReadFile(LocalCatalog()), localCatalog);
        EXPECT_EQ(ReadFile(LocalHash()), c.localHash);
    }
    EXPECT_FALSE(fs::exists(LocalDir() / "Catalog_Main.json.tmp"));
    EXPECT_FALSE(fs::exists(LocalDir() / "Catalog_Main.hash.tmp"));
}

// Without a usable server hash the cache is neither tried nor written. With one, a load from the
// server ends in a save whatever kept the local copy from being used. DifferentAndCatalogMissing
// logs the missing file, not the difference, so the file check comes before the hash comparison.
// Hashes are compared with case, so "h1" and "H1" differ, after trimming that also removes the
// no-break space and the ideographic space.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogLoaderChoiceTest,
    ::testing::Values(
        ChoiceCase{"ServerHashMissing", std::nullopt, "H1", false, LocalCatalog::Valid,
                   Concat({{" 无法获取远程 hash，将直接尝试远程加载: HTTP/1.1 404 Not Found",
                            " 本地 hash: H1", " 无远程 hash，跳过本地加载"},
                           ServerLoad})},
        ChoiceCase{"ServerHashEmpty", "", "H1", false, LocalCatalog::Valid,
                   Concat({{" 远程 hash: ", " 本地 hash: H1", " 无远程 hash，跳过本地加载"}, ServerLoad})},
        ChoiceCase{"ServerHashBlank", " \r\n\t", "H1", false, LocalCatalog::Valid,
                   Concat({{" 远程 hash: ", " 本地 hash: H1", " 无远程 hash，跳过本地加载"}, ServerLoad})},
        ChoiceCase{"LocalHashMissing", "H1", std::nullopt, false, LocalCatalog::Valid,
                   Concat({{" 远程 hash: H1", " 本地 hash 文件不存在", " 无本地 hash，跳过本地加载"},
                           ServerLoad,
                           SavedLines}),
                   false, true},
        ChoiceCase{"LocalHashBlank", "H1", "\n", false, LocalCatalog::Valid,
                   Concat({{" 远程 hash: H1", " 本地 hash: ", " 无本地 hash，跳过本地加载"},
                           ServerLoad,
                           SavedLines}),
                   false, true},
        ChoiceCase{"LocalHashUnreadable", "H1", "H1", true, LocalCatalog::Valid,
                   Concat({{" 远程 hash: H1", " 读取本地 hash 失败: injected read failure",
                            " 无本地 hash，跳过本地加载"},
                           ServerLoad,
                           SavedLines}),
                   false, true},
        ChoiceCase{"CatalogFileMissing", "H1", "H1", false, LocalCatalog::Missing,
                   Concat({{" 远程 hash: H1", " 本地 hash: H1", " 本地 catalog 文件不存在，跳过本地加载"},
                           ServerLoad,
                           SavedLines}),
                   false, true},
        ChoiceCase{"DifferentAndCatalogMissing", "H1", "H0", false, LocalCatalog::Missing,
                   Concat({{" 远程 hash: H1", " 本地 hash: H0", " 本地 catalog 文件不存在，跳过本地加载"},
                           ServerLoad,
                           SavedLines}),
                   false, true},
        ChoiceCase{"Equal",
                   "  H1\r\n",
                   "H1",
                   false,
                   LocalCatalog::Valid,
                   {" 远程 hash: H1", " 本地 hash: H1", " hash 一致，尝试加载本地 catalog",
                    " 本地 catalog 加载成功"},
                   true,
                   false},
        ChoiceCase{"EqualAfterTrimmingUnicodeSpace",
                   "\u3000H1\u00a0",
                   " H1\n",
                   false,
                   LocalCatalog::Valid,
                   {" 远程 hash: H1", " 本地 hash: H1", " hash 一致，尝试加载本地 catalog",
                    " 本地 catalog 加载成功"},
                   true,
                   false},
        ChoiceCase{
            "DifferInCase", "h1", "H1", false, LocalCatalog::Valid,
            Concat({{" 远程 hash: h1", " 本地 hash: H1", " hash 不一致（远程: h1, 本地: H1），跳过本地加载"},
                    ServerLoad,
                    SavedLines}),
            false, true},
        ChoiceCase{
            "Different", "H1", "H0", false, LocalCatalog::Valid,
            Concat({{" 远程 hash: H1", " 本地 hash: H0", " hash 不一致（远程: H1, 本地: H0），跳过本地加载"},
                    ServerLoad,
                    SavedLines}),
            false, true},
        ChoiceCase{"LocalLoadFails", "H1", "H1", false, LocalCatalog::Broken,
                   Concat({{" 远程 hash: H1", " 本地 hash: H1", " hash 一致，尝试加载本地 catalog",
                            " 本地 catalog 加载失败，将回退到远程加载: invalid catalog file:///*"},
                           ServerLoad,
                           SavedLines}),
                   false, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(CatalogLoaderTest, WhenBothLoadsFailOnFailedGetsTheServerLoadsMessage) {
    // The cached hash equals the server's, so the loader does try this copy, fails to parse it and
    // falls back to the server, which answers 500.
    WriteLocal("not a catalog", "H1");
    _server->SetFault("/Catalog_Main/Catalog_Main.json", tools::Fault::Status(500));
    const Outcome outcome = Load();
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.failure,
              "cannot download catalog " + RemotePath() + ".json: HTTP/1.1 500 Internal Server Error");
    // Only the final failure is logged as an error. The caller gets that same message, without the
    // prefix and the introducing words.
    EXPECT_EQ(Lines(LogLevel::Error),
              std::vector<std::string>{std::string(Prefix) + " 远程 catalog 加载失败: " + outcome.failure});
    // With no downloaded catalog there is nothing to save, and the unusable copy is left in place
    // instead of being deleted.
    EXPECT_EQ(ReadFile(LocalCatalog()), "not a catalog");
    EXPECT_EQ(ReadFile(LocalHash()), "H1");
}

TEST_F(CatalogLoaderTest, ASuccessIsReportedOnlyAfterTheSaveHasEnded) {
    // Saved: the new pair is in place when onSuccess runs.
    Load("Catalog_Main", true, [&] {
        // These checks run inside the success callback. Made after Load returned, they would also
        // pass for a loader that reports first and saves later.
        EXPECT_EQ(ReadFile(LocalHash()), "H1");
        EXPECT_EQ(Lines().back(),
                  std::string(Prefix) + " catalog 和 hash 已同步保存到本地: " + LocalCatalog().string());
    });
    // A failed save too ends before the report.
    ServeCatalog(CatalogText("server"), "H2");
    // The first load cached H1 and the server now has H2, so the second load goes to the server
    // and saves again. A move is reported to the injector with its source path, hence the
    // ".hash.tmp" ending.
    CatalogFileSystem::SetFaultInjectorForTests(
        [](CatalogFileSystem::Operation operation, const std::string& path) {
            if (operation == CatalogFileSystem::Operation::MoveFile && path.ends_with(".hash.tmp"))
                throw std::runtime_error("injected move failure");
        });
    const Outcome outcome = Load("Catalog_Main", true, [&] {
        EXPECT_EQ(Lines(LogLevel::Warning).back(),
                  std::string(Prefix) + " 保存 catalog 到本地失败: injected move failure");
    });
    // A failed save costs only the cached copy; the load itself still counts as a success.
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.locatorId, "server");
}

TEST_F(CatalogLoaderTest, ALoadFromTheLocalCopyMakesNoCatalogRequestAndSavesNothing) {
    WriteLocal(CatalogText("local"), "H1");
    // The write time would reveal a save that put identical bytes back, which comparing contents
    // could not.
    const auto before = fs::last_write_time(LocalCatalog());
    const Outcome outcome = Load();
    EXPECT_EQ(outcome.locatorId, "local");
    EXPECT_EQ(CatalogRequests(), 0u);
    // The hash is still asked for once, since only the server can tell whether the copy is
    // current.
    EXPECT_EQ(_server->RequestCount("/Catalog_Main/Catalog_Main.hash"), 1u);
    EXPECT_EQ(fs::last_write_time(LocalCatalog()), before);
    EXPECT_TRUE(Lines(LogLevel::Warning).empty());
}

// The content system loads the catalog from another address than the one the
// loader names, so that the saved bytes show where they came from.
void RouteTheCatalogLoad(tools::ContentServer& server) {
    ContentSystem::SetInternalIdTransform(
        [&server](const ResourceLocation* location) -> std::optional<InternalId> {
            if (location->internalId.ends_with("/Catalog_Main/Catalog_Main.json"))
                return InternalId(server.BaseUrl() + "/load/Catalog_Main.json");
            return InternalId::Borrow(location->internalId);
        });
}

// Two catalogs are served: "loaded" where the transform sends the content system, and "other" at
// the address the loader names. Finding "loaded" in the cache, with no request to the loader's
// address, proves that the save reuses the loaded bytes and does not download again.
TEST_F(CatalogLoaderTest, TheSavedCopyHoldsTheBytesTheContentSystemLoaded) {
    WriteFile(_serverRoot / "load/Catalog_Main.json", CatalogText("loaded"));
    RouteTheCatalogLoad(*_server);
    ServeCatalog(CatalogText("other"), "\tH7 \n");
    EXPECT_EQ(Load().locatorId, "loaded");
    EXPECT_EQ(ReadFile(LocalCatalog()), CatalogText("loaded"));
    EXPECT_EQ(ReadFile(LocalHash()), "H7");
    EXPECT_EQ(_server->RequestCount("/load/Catalog_Main.json"), 1u);
    EXPECT_EQ(CatalogRequests(), 0u);
}

std::string Sha256(const std::string& text) {
    return platform::content::ContentHash({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string Upper(std::string text) {
    // The parameter is unsigned char because toupper is undefined for negative values, which a
    // plain char can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// A server hash in the packer's form (a SHA-256) is checked against the loaded
// bytes before they are saved: a catalog that changed on the server between the
// hash and the catalog request stays loaded but is not cached under the other
// version's hash.
struct Sha256Case {
    std::string name;
    // The text whose SHA-256 the server offers. The catalog served is CatalogText("server") in
    // every row, so another text here plays the part of a catalog that changed between the two
    // requests.
    std::string hashOf;
    bool upperCase = false;
    bool saved = false;
};

void PrintTo(const Sha256Case& c, std::ostream* out) {
    *out << c.name;
}

class CatalogLoaderSha256Test : public CatalogLoaderTest, public ::testing::WithParamInterface<Sha256Case> {};

TEST_P(CatalogLoaderSha256Test, SavesOnlyBytesThatMatchTheServersSha256) {
    const Sha256Case& c = GetParam();
    const std::string hash = c.upperCase ? Upper(Sha256(c.hashOf)) : Sha256(c.hashOf);
    ServeCatalog(CatalogText("server"), hash);
    // H0 can never equal a SHA-256, so each row loads from the server and reaches the check before
    // the save.
    WriteLocal(CatalogText("old"), "H0");

    const Outcome outcome = Load();

    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.locatorId, "server");
    if (c.saved) {
        EXPECT_TRUE(Lines(LogLevel::Warning).empty());
        EXPECT_EQ(ReadFile(LocalCatalog()), CatalogText("server"));
        // The hash is stored as the server sent it, upper case included. Only the comparison with
        // the content ignores case, because the next load compares the stored text with the
        // server's exactly.
        EXPECT_EQ(ReadFile(LocalHash()), hash);
    } else {
        EXPECT_EQ(
            Lines(LogLevel::Warning),
            std::vector<std::string>{std::string(Prefix) + " catalog 内容与远程 hash 不符（远程: " + hash +
                                     ", 内容: " + Sha256(CatalogText("server")) + "），跳过保存"});
        // The warning must be the last line, so no line about a finished save follows it.
        EXPECT_EQ(Lines().back(), Lines(LogLevel::Warning).back());
        EXPECT_EQ(ReadFile(LocalCatalog()), CatalogText("old"));
        EXPECT_EQ(ReadFile(LocalHash()), "H0");
    }
    EXPECT_EQ(CatalogRequests(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogLoaderSha256Test,
    ::testing::Values(Sha256Case{"Matching", CatalogText("server"), false, true},
                      Sha256Case{"MatchingInUpperCase", CatalogText("server"), true, true},
                      Sha256Case{"ChangedOnTheServer", CatalogText("next"), false, false}),
    [](const auto& info) { return info.param.name; });

// Up to the hash request's limit of 1 MiB, line end included.
TEST_F(CatalogLoaderTest, AHugeServerHashIsJustAnotherHash) {
    // 1048575 characters plus the line end make 1048576 bytes, exactly the limit. The text has a
    // different length from a SHA-256 in hex, so it is not checked against the content and the
    // pair is saved.
    const std::string huge((1 << 20) - 1, 'f');
    ServeCatalog(CatalogText("server"), huge + "\n");
    WriteLocal(CatalogText("local"), "H1");
    EXPECT_EQ(Load().locatorId, "server");
    EXPECT_EQ(ReadFile(LocalHash()), huge);
    _log.Clear();
    EXPECT_EQ(Load().locatorId, "server");
    // Still 1 after two loads: the second one found the huge hash equal to the cached one and took
    // the saved copy, whose locator id is also "server".
    EXPECT_EQ(CatalogRequests(), 1u);
}

// A hash file over the limit is refused as soon as it passes it: the catalog then loads from the server and
// nothing is saved, as for any hash that cannot be fetched.
TEST_F(CatalogLoaderTest, AServerHashOverTheLimitIsNoHash) {
    // 1048576 characters plus the line end are 1048577 bytes, one more than allowed.
    ServeCatalog(CatalogText("server"), std::string(1 << 20, 'f') + "\n");
    WriteLocal(CatalogText("local"), "H1");
    EXPECT_EQ(Load().locatorId, "server");
    EXPECT_EQ(
        Lines(LogLevel::Warning),
        std::vector<std::string>{std::string(Prefix) +
                                 " 无法获取远程 hash，将直接尝试远程加载: answer larger than the limit of "
                                 "1048576 bytes"});
    EXPECT_EQ(ReadFile(LocalHash()), "H1");
    EXPECT_EQ(ReadFile(LocalCatalog()), CatalogText("local"));
}

class CatalogLoaderUnsafeNameTest : public CatalogLoaderTest,
                                    public ::testing::WithParamInterface<std::string> {};

TEST_P(CatalogLoaderUnsafeNameTest, SkipsTheCacheAndLoadsFromTheServer) {
    const std::string name = GetParam();
    // Only the name changes; the remote path stays valid. The name becomes a folder below the
    // cache, so one that is not a single path segment could lead outside it. The loader must then
    // do without the cache but still load.
    const Outcome outcome = Load(name);
    EXPECT_EQ(outcome.locatorId, "server");
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           std::string(Prefix) + " 开始加载 Catalog: " + name,
                           std::string(Prefix) + " 远程路径: " + RemotePath() + ".json",
                           std::string(Prefix) + " catalog 名称不是单一路径段，不使用本地缓存: " + name,
                           std::string(Prefix) + " 从远程加载 catalog",
                           std::string(Prefix) + " 远程 catalog 加载成功"}));
    // The hash serves only to choose and save a cached copy, so without a cache it is not even
    // requested.
    EXPECT_EQ(_server->RequestCount("/Catalog_Main/Catalog_Main.hash"), 0u);
    EXPECT_EQ(CatalogRequests(), 1u);
    EXPECT_FALSE(fs::exists(_scope.Folder() / "data/AddressablesCatalog"));
}

// The NUL case needs its explicit length, since a literal alone would end after "a". "a\\b" holds
// one backslash, which is refused although Linux allows it in a file name.
INSTANTIATE_TEST_SUITE_P(Names, CatalogLoaderUnsafeNameTest,
                         ::testing::Values("", ".", "..", "../Catalog_Main", "a/b", "a\\b",
                                           std::string("a\0b", 3)));

// A save broken at its n-th file operation leaves the old pair, no usable pair,
// or the new pair; never a catalog of one save beside a hash of another.
struct SaveFault {
    int failingOperation;
    std::optional<std::string> catalog;
    std::optional<std::string> hash;
};

void PrintTo(const SaveFault& fault, std::ostream* out) {
    *out << "operation " << fault.failingOperation;
}

class CatalogLoaderSaveFaultTest : public CatalogLoaderTest,
                                   public ::testing::WithParamInterface<SaveFault> {};

TEST_P(CatalogLoaderSaveFaultTest, KeepsTheFolderInvariantAndTheNextLoadRepairsIt) {
    const std::string oldCatalog = CatalogText("old");
    const std::string newCatalog = CatalogText("server");
    WriteLocal(oldCatalog, "H0");
    int count = 0;
    CatalogFileSystem::SetFaultInjectorForTests(
        [&](CatalogFileSystem::Operation operation, const std::string&) {
            // Reading the local hash comes before the save and is not counted, so operation 1 is
            // the creation of the folder.
            if (operation == CatalogFileSystem::Operation::ReadText)
                return;
            // Exactly one operation fails. With 4, the first three succeed and the fourth throws;
            // the count then moves past 4, so the deletions that clean up the temporaries go
            // through.
            if (++count == GetParam().failingOperation)
                throw std::runtime_error("injected failure");
        });
    const Outcome outcome = Load();
    // The catalog was already loaded when the save broke, so the caller still gets its one
    // success, and the log shows one warning.
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.locatorId, "server");
    EXPECT_EQ(Lines(LogLevel::Warning),
              std::vector<std::string>{std::string(Prefix) + " 保存 catalog 到本地失败: injected failure"});
    const auto expectedCatalog = [&]() -> std::optional<std::string> {
        if (!GetParam().catalog)
            return std::nullopt;
        return *GetParam().catalog == "old" ? oldCatalog : newCatalog;
    };
    EXPECT_EQ(ReadFile(LocalCatalog()), expectedCatalog());
    EXPECT_EQ(ReadFile(LocalHash()), GetParam().hash);
    // The temporaries were cleaned up.
    EXPECT_FALSE(fs::exists(LocalDir() / "Catalog_Main.json.tmp"));
    EXPECT_FALSE(fs::exists(LocalDir() / "Catalog_Main.hash.tmp"));

    CatalogFileSystem::SetFaultInjectorForTests(nullptr);
    _log.Clear();
    // The broken load has already asked for the catalog, so only requests after this point belong
    // to the repairing load.
    const std::size_t requests = CatalogRequests();
    EXPECT_EQ(Load().successes, 1);
    // Only a complete new pair is loaded from the cache.
    const bool newPair = GetParam().catalog == "new" && GetParam().hash == "H1";
    // Only operation 9 leaves a full new pair: both moves were done and just the flush failed, so
    // the next load takes the copy without a request. After operation 8 the new catalog has no
    // hash, and after operation 1 the hash H0 differs from H1; both ask the server again.
    EXPECT_EQ(CatalogRequests() - requests, newPair ? 0u : 1u);
    EXPECT_EQ(ReadFile(LocalCatalog()), newCatalog);
    EXPECT_EQ(ReadFile(LocalHash()), "H1");
}

// The old catalog goes before the old hash, and the new catalog comes before the new hash. From
// step 5 until the hash has been moved in, at most one of the two files exists, so no stop in
// between can pair files of different saves.
INSTANTIATE_TEST_SUITE_P(Steps, CatalogLoaderSaveFaultTest,
                         ::testing::Values(SaveFault{1, "old", "H0"},         // create the folder
                                           SaveFault{2, "old", "H0"},         // write the catalog temporary
                                           SaveFault{3, "old", "H0"},         // write the hash temporary
                                           SaveFault{4, "old", "H0"},         // delete the old catalog
                                           SaveFault{5, std::nullopt, "H0"},  // delete the old hash
                                           SaveFault{6, std::nullopt, std::nullopt},  // flush the deletions
                                           SaveFault{7, std::nullopt, std::nullopt},  // move the catalog in
                                           SaveFault{8, "new", std::nullopt},         // move the hash in
                                           SaveFault{9, "new", "H1"}),                // flush the moves
                         [](const auto& info) {
                             return "Operation" + std::to_string(info.param.failingOperation);
                         });

TEST_F(CatalogLoaderTest, ASaveRunsItsFileOperationsInOrder) {
    WriteLocal(CatalogText("old"), "H0");
    std::vector<std::string> operations;
    CatalogFileSystem::SetFaultInjectorForTests(
        [&](CatalogFileSystem::Operation operation, const std::string& path) {
            // Indexed by the numeric value of the operation, so the names must stay in the order
            // in which the Operation enum declares its values.
            static const char* names[] = {"CreateDirectory", "DeleteDirectory", "ReadText", "WriteBytes",
                                          "WriteText",       "DeleteFile",      "MoveFile", "SyncDirectory"};
            operations.push_back(std::string(names[static_cast<int>(operation)]) + " " +
                                 fs::path(path).filename().string());
        });
    Load();
    // Both temporaries are complete before anything old is deleted, so a failed write costs
    // nothing. The first flush stands between the deletions and the moves; without it, a system
    // crash could bring the old hash back beside the new catalog. The second flush makes the moves
    // themselves durable.
    EXPECT_THAT(operations,
                ElementsAreArray({"ReadText Catalog_Main.hash", "CreateDirectory Catalog_Main",
                                  "WriteBytes Catalog_Main.json.tmp", "WriteText Catalog_Main.hash.tmp",
                                  "DeleteFile Catalog_Main.json", "DeleteFile Catalog_Main.hash",
                                  "SyncDirectory Catalog_Main", "MoveFile Catalog_Main.json.tmp",
                                  "MoveFile Catalog_Main.hash.tmp", "SyncDirectory Catalog_Main"}));
}

TEST_F(CatalogLoaderTest, ClearingDeletesTheCacheFoldersAndReportsFailures) {
    WriteLocal(CatalogText("local"), "H1");
    // A second cached catalog, to show that clearing one by name leaves its neighbours alone.
    WriteFile(_scope.Folder() / "data/AddressablesCatalog/Other/Other.json", "x");

    CatalogLoader::ClearLocalCatalog("Missing");
    // Clearing a catalog that was never cached is neither a success nor a failure to report, so
    // nothing is logged.
    EXPECT_TRUE(Lines().empty());
    CatalogLoader::ClearLocalCatalog("Catalog_Main");
    EXPECT_FALSE(fs::exists(LocalDir()));
    EXPECT_TRUE(fs::exists(_scope.Folder() / "data/AddressablesCatalog/Other"));
    // A name that is not one path segment never reaches the file system.
    CatalogLoader::ClearLocalCatalog("..");
    EXPECT_TRUE(fs::exists(_scope.Folder() / "data/AddressablesCatalog/Other"));

    CatalogFileSystem::SetFaultInjectorForTests([](CatalogFileSystem::Operation, const std::string&) {
        throw std::runtime_error("injected failure");
    });
    // The injected exception must not get out of this call; it becomes an error line, and the
    // folder stays.
    CatalogLoader::ClearAllLocalCatalogs();
    EXPECT_TRUE(fs::exists(_scope.Folder() / "data/AddressablesCatalog"));
    CatalogFileSystem::SetFaultInjectorForTests(nullptr);
    CatalogLoader::ClearAllLocalCatalogs();
    EXPECT_FALSE(fs::exists(_scope.Folder() / "data/AddressablesCatalog"));
    CatalogLoader::ClearAllLocalCatalogs();

    // Six clearing calls give four lines: the one for "Missing" and the last one found nothing to
    // delete and are silent. The refused name and the injected failure are the two errors.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "[CatalogLoader] 已清理本地 catalog: Catalog_Main",
                           "[CatalogLoader] 清理本地 catalog 失败: catalog 名称不是单一路径段: ..",
                           "[CatalogLoader] 清理所有本地 catalog 失败: injected failure",
                           "[CatalogLoader] 已清理所有本地 catalog"}));
    EXPECT_EQ(Lines(LogLevel::Error).size(), 2u);
}

// Kills a process that saves generation after generation of a catalog, each
// naming its generation in its locator id and in its hash, and checks after each
// kill that the cache never pairs a catalog with another save's hash.
constexpr const char* SavingChildFolder = "CATALOG_LOADER_SAVING_CHILD_FOLDER";

// Generation 3 carries the locator id "gen-3", and the child serves "gen-3" as its hash. In the
// cache, equal texts in both files therefore mean that they come from the same save.
std::string GenerationCatalog(int generation) {
    // Large enough that a kill often lands inside a write.
    return R"({"formatVersion":1,"locatorId":"gen-)" + std::to_string(generation) +
           R"(","bundles":[],"assets":[],"padding":")" + std::string(256 * 1024, 'p') + R"("})";
}

// The child: saves until killed, for at most 20 seconds.
void RunSavingChild(const fs::path& folder) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The child has no EngineTestScope, so it sets the clock mode and the data folder itself. The
    // data folder is the one of the parent's scope, which is where the parent looks for the pair.
    Engine::SetVirtualClock(true);
    platform::engine::EngineSettings::Current().persistentDataFolder = folder / "data";
    fs::create_directories(folder / "child-server");
    tools::ContentServer server(folder / "child-server");
    server.Start();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A new generation has a new hash, so the cached copy stops matching and the loader saves
    // again. The files on the server change only between loads, when no request is running, so a
    // load never sees a catalog and a hash of different generations.
    for (int generation = 1; std::chrono::steady_clock::now() < end; ++generation) {
        WriteFile(folder / "child-server/Catalog_Main/Catalog_Main.json", GenerationCatalog(generation));
        WriteFile(folder / "child-server/Catalog_Main/Catalog_Main.hash",
                  "gen-" + std::to_string(generation));
        Outcome outcome;
        Engine::StartTask(
            RunLoad(server.BaseUrl() + "/Catalog_Main/Catalog_Main", "Catalog_Main", true, &outcome, {}));
        Engine::RunUntil([&] { return outcome.done; });
    }
    // Ends the process here, without returning into the test body, which would otherwise carry on
    // as a second parent.
    std::_Exit(0);
}

// Starts this same test program with a filter for the running test and with the variable that
// turns that test into the saving child. Returns -1 when the process could not be started.
pid_t SpawnSavingChild(const fs::path& folder) {
    const std::string filter = std::string("--gtest_filter=") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                               "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string variable = std::string(SavingChildFolder) + "=" + folder.string();
    // The list borrows its pointers from the current environment and from the local string, so
    // both must last until posix_spawn returns. It has to end with a null pointer.
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    std::string executable = fs::read_symlink("/proc/self/exe").string();
    char* arguments[] = {executable.data(), const_cast<char*>(filter.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output and error are discarded, so that its own test output does not
    // mix with the parent's.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int error =
        posix_spawn(&child, executable.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : -1;
}

std::optional<std::string> LocatorIdOf(const std::string& catalog) {
    const auto begin = catalog.find("\"locatorId\":\"");
    if (begin == std::string::npos)
        return std::nullopt;
    // The searched text is 13 characters long, quotes and colon included, so start is the first
    // character of the id. For "locatorId":"gen-3" the result runs to the next quote and is gen-3.
    const auto start = begin + 13;
    return catalog.substr(start, catalog.find('"', start) - start);
}

TEST(CatalogLoaderCrashTest, KilledSavesNeverLeaveAMismatchedPair) {
    // In the child the variable is set and RunSavingChild never returns, so everything below runs
    // in the parent only.
    if (const char* folder = std::getenv(SavingChildFolder))
        RunSavingChild(folder);

    platform::engine::EngineTestScope scope;
    const fs::path localDir = scope.Folder() / "data/AddressablesCatalog/Catalog_Main";
    // The fixed seed gives the same delays in each run, from 100 to 499 milliseconds; where a kill
    // lands in a save still varies with the machine.
    std::mt19937 random(12345);
    int pairs = 0;
    for (int round = 0; round < 20; ++round) {
        const pid_t child = SpawnSavingChild(scope.Folder());
        // Has to stop the test on -1: passed to kill, that value would signal every process the
        // user may signal.
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 400));
        ::kill(child, SIGKILL);
        // Waiting for the killed child reaps it and ensures that it no longer writes while its
        // files are read.
        int status = 0;
        ::waitpid(child, &status, 0);

        const auto catalog = ReadFile(localDir / "Catalog_Main.json");
        const auto hash = ReadFile(localDir / "Catalog_Main.hash");
        // A kill before the first save or between the deletions and the last move leaves a file
        // out, which is allowed. The cache is not emptied between rounds, so the next child starts
        // from whatever this one left behind.
        if (!catalog || !hash)
            continue;
        ++pairs;
        // An id that cannot be found gives nullopt, which equals no hash, so a catalog cut short
        // before its id fails here as well.
        ASSERT_EQ(LocatorIdOf(*catalog), *hash) << "round " << round;

        // The next load takes the pair when the server's hash matches it, and gets that save's catalog.
        fs::create_directories(scope.Folder() / "server/Catalog_Main");
        // This catalog has the id "server" while the hash offered is the cached one. Getting the
        // hash's own text back as the locator id therefore proves that the cached copy was loaded.
        WriteFile(scope.Folder() / "server/Catalog_Main/Catalog_Main.json", CatalogText("server"));
        WriteFile(scope.Folder() / "server/Catalog_Main/Catalog_Main.hash", *hash);
        tools::ContentServer server(scope.Folder() / "server");
        server.Start();
        Outcome outcome;
        Engine::StartTask(
            RunLoad(server.BaseUrl() + "/Catalog_Main/Catalog_Main", "Catalog_Main", true, &outcome, {}));
        ASSERT_TRUE(Engine::RunUntil([&] { return outcome.done; }));
        EXPECT_EQ(outcome.locatorId, *hash) << "round " << round;
        // Done at the end of each round because there is no fixture here, and while this round's
        // server is still alive.
        ContentSystem::ResetForTests();
        platform::net::HttpClient::ResetForTests();
    }
    // Most kills land after a first save.
    EXPECT_GT(pairs, 0);
}

// Without a local hash there is no copy to load: the catalog is asked for together with the hash. With
// one, the catalog waits for the hash that decides between the copy and the server.
TEST_F(CatalogLoaderTest, AsksForTheCatalogWithTheHashOnlyWhenThereIsNoLocalHash) {
    const std::string hashPath = "/Catalog_Main/Catalog_Main.hash";
    // The order matters: the first pass saves a pair into the cache as a side effect, and the
    // second overwrites it with the "local" catalog. Swapped, the pass without a local hash would
    // find one.
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "local hash" : "no local hash");
        _server->ClearRequests();
        _log.Clear();
        if (cached)
            WriteLocal(CatalogText("local"), "H1");
        // Holds back the answer to the hash request, so the test can observe what the loader asks
        // for before it knows the hash.
        _server->SetFault(hashPath, tools::Fault::Stall());
        Outcome outcome;
        Engine::StartTask(RunLoad(RemotePath(), "Catalog_Main", true, &outcome, {}));
        ASSERT_TRUE(Engine::RunUntil([&] { return _server->RequestCount(hashPath) == 1; }));
        if (cached) {
            // Gives an early catalog request half a second of engine time to show up; without
            // this, a count of 0 might only mean that it had not been sent yet.
            Engine::AdvanceSeconds(0.5);
            EXPECT_EQ(CatalogRequests(), 0u);
        } else {
            // The hash is still stalled here, so this request can only have been sent alongside
            // it.
            ASSERT_TRUE(Engine::RunUntil([&] { return CatalogRequests() == 1; }));
        }
        _server->ClearFault(hashPath);
        ASSERT_TRUE(Engine::RunUntil([&] { return outcome.done; }));

        EXPECT_EQ(outcome.locatorId, cached ? "local" : "server");
        auto lines = Lines();
        // Keeps the three start lines and the next four. The cached pass has exactly 7 lines,
        // while the other goes on with the load and save lines that the choice test already
        // covers. Taking the minimum keeps a shorter log from being padded with empty lines.
        lines.resize(std::min<std::size_t>(lines.size(), 7));
        if (cached)
            EXPECT_EQ(lines, Expand({" 远程 hash: H1", " 本地 hash: H1", " hash 一致，尝试加载本地 catalog",
                                     " 本地 catalog 加载成功"}));
        else
            EXPECT_EQ(lines, Expand({" 远程 hash: H1", " 本地 hash 文件不存在", " 无本地 hash，跳过本地加载",
                                     " 从远程加载 catalog"}));
    }
}

}  // namespace
}  // namespace AOT::Addressables
