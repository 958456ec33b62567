/*
 * Runs ContentSystem end to end against a local HTTP server. The fixture packs three text files
 * into two bundles and a catalog; tests load the catalog first, since asset keys resolve only
 * through loaded catalogs, then load assets and check handle status, error text, request counts
 * and the cache folder. Each load returns a handle at once, and Finish runs the engine until it is
 * done. Failures are brought in through server faults, altered files, the ContentFileSystem fault
 * injector or the internal-id transform. ContentSystem and HttpClient keep static state, so
 * TearDown resets both.
 */
#include "content/ContentSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContentPacker/CatalogWriter.h"
#include "ContentPacker/ContentPacker.h"
#include "ContentServer/ContentServer.h"
#include "content/ContentFileSystem.h"
#include "content/ContentHash.h"
#include "engine/Engine.h"
#include "engine/EngineSettings.h"
#include "engine/GameObject.h"
#include "engine/WorkerPool.h"
#include "net/HttpClient.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace platform::content {
namespace {

namespace fs = std::filesystem;
using engine::Engine;
using engine::Task;
using ::testing::HasSubstr;
using LocatorHandle = OperationHandle<std::shared_ptr<const ResourceLocator>>;

// An ofstream does not create folders, so the parents are made first. Truncation matters where a
// shorter damaged copy replaces a longer cached file.
void WriteFile(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A file that cannot be opened reads as an empty string, so a missing file looks the same as an
// empty one here.
std::string ReadFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Only a view: the text must outlive the span. A temporary string passed inside a larger call
// lives until that whole expression ends, which is enough for hashing.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A packed catalog on a local content server: "texts.bundle" (hello.txt, which
// also needs "shared.bundle", and bye.txt) at /AARes/1/, the catalog at
// /AARes/1/Catalog_Main/Catalog_Main.json.
class ContentSystemTest : public ::testing::Test {
public:
    // These three are public because the `arrange` lambdas of CatalogFailure use the fixture from
    // outside the class.
    tools::ContentServer& Server() { return *_server; }
    fs::path Root() const { return _serverRoot; }
    std::string Url(const std::string& path) const { return _server->BaseUrl() + path; }

protected:
    void SetUp() override {
        fs::create_directories(_serverRoot);
        _server = std::make_unique<tools::ContentServer>(_serverRoot);
        // The server starts before the packing because its base URL goes into the pack options as
        // the bundles' address.
        _server->Start();
        WriteFile(_assets / "hello.txt", "hello");
        WriteFile(_assets / "bye.txt", "bye");
        WriteFile(_assets / "shared.txt", "shared");
        tools::PackDescription description;
        description.catalogName = "Catalog_Main";
        // Only "Texts/hello" names "shared.bundle" as a dependency. Tests that want to follow a
        // single bundle load "Texts/bye", which involves "texts.bundle" alone.
        description.bundles = {
            {"texts.bundle",
             false,
             {{"Texts/hello", "hello.txt", "TextAsset", std::nullopt, {"greetings"}, {"shared.bundle"}},
              {"Texts/bye", "bye.txt", "TextAsset", std::nullopt, {"greetings"}, {}}}},
            {"shared.bundle", false, {{"Shared", "shared.txt", "TextAsset", std::nullopt, {}, {}}}},
        };
        tools::PackOptions options;
        options.assetsFolder = _assets;
        options.catalogFolder = _serverRoot / "AARes/1/Catalog_Main";
        options.bundleFolder = _serverRoot / "AARes/1";
        options.baseAddress = _server->BaseUrl() + "/AARes/1";
        _packed = tools::PackContent(description, options);
    }
    // gtest calls this before the fixture's members are destroyed, so the server and the scope's
    // folder still exist during the resets.
    void TearDown() override {
        ContentSystem::ResetForTests();
        net::HttpClient::ResetForTests();
    }

    template <class T>
    static OperationHandle<T> Finish(OperationHandle<T> handle) {
        // If RunUntil gives up, the failure is recorded but the handle is still returned, so
        // callers check its status as well.
        EXPECT_TRUE(Engine::RunUntil([&] { return handle.IsDone(); }));
        return handle;
    }
    std::string CatalogUrl() const { return _server->BaseUrl() + "/AARes/1/Catalog_Main/Catalog_Main.json"; }
    LocatorHandle LoadCatalog() {
        // With false the handle stays valid until someone calls Release, so tests can look at the
        // result after the load.
        return Finish(ContentSystem::LoadContentCatalogAsync(CatalogUrl(), false));
    }
    fs::path CacheFile(const std::string& bundle) const {
        // A cached bundle lies at data/BundleCache/<bundle>/<hash of its bytes>. The hash is taken
        // from the server's file at the time of the call, so the path follows that file if a test
        // changes it.
        const std::string hash = ContentHash(Bytes(ReadFile(_serverRoot / "AARes/1" / bundle)));
        return _scope.Folder() / "data/BundleCache" / bundle / hash;
    }

    // Must stay the first member: the two folders below are initialized from it, and members are
    // destroyed in reverse order, so the server goes before the scope.
    engine::EngineTestScope _scope;
    engine::LogCapture _log;
    fs::path _serverRoot = _scope.Folder() / "server";
    fs::path _assets = _scope.Folder() / "sources";
    std::unique_ptr<tools::ContentServer> _server;
    tools::PackResult _packed;
};

TEST_F(ContentSystemTest, LoadsACatalogFromEachKindOfAddress) {
    const std::string path = _packed.catalogFile.string();
    for (const std::string& address : {CatalogUrl(), "file://" + path, "file:///" + path, path}) {
        SCOPED_TRACE(address);
        // Each address starts with no locators; otherwise a catalog left by the previous address
        // could satisfy the checks below.
        ContentSystem::ResetForTests();
        const auto handle = Finish(ContentSystem::LoadContentCatalogAsync(address, false));
        ASSERT_EQ(handle.Status(), OperationStatus::Succeeded) << handle.Error().value_or("");
        EXPECT_TRUE(handle.IsValid());
        EXPECT_EQ(handle.Error(), std::nullopt);
        ASSERT_TRUE(handle.Result());
        EXPECT_EQ(handle.Result()->Id(), "Catalog_Main");
        ASSERT_EQ(ContentSystem::ResourceLocators().size(), 1u);
        // The registered locator is the very object the handle holds, not an equal one.
        EXPECT_EQ(ContentSystem::ResourceLocators().front(), handle.Result());
    }
}

TEST_F(ContentSystemTest, ReleasingTheHandleFreesTheResultButKeepsTheCatalogLoaded) {
    const auto handle = LoadCatalog();
    const auto copy = handle;
    // Copies of a handle share one state, so releasing `copy` makes `handle` invalid too. The
    // status outlives the release, the result does not.
    copy.Release();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.Status(), OperationStatus::Succeeded);
    EXPECT_EQ(handle.Result(), nullptr);
    EXPECT_EQ(ContentSystem::ResourceLocators().size(), 1u);
}

TEST_F(ContentSystemTest, LoadingACatalogAgainReplacesTheOneWithItsId) {
    LoadCatalog();
    const auto again = LoadCatalog();
    const auto locators = ContentSystem::ResourceLocators();
    ASSERT_EQ(locators.size(), 1u);
    // Both loads give the id "Catalog_Main", so only comparing pointers shows that the later
    // locator took the place of the earlier one.
    EXPECT_EQ(locators.front(), again.Result());
}

// The handle is taken by value so that the coroutine keeps its own copy while suspended. `seen`
// points into the test and must outlive the task. "none" is recorded if the handle was already
// released when the waiter resumed.
Task<> AwaitAndRecord(LocatorHandle handle, std::vector<std::string>* seen) {
    const auto finished = co_await handle;
    seen->push_back(finished.IsValid() && finished.Result() ? std::string(finished.Result()->Id()) : "none");
}

TEST_F(ContentSystemTest, AnAutomaticallyReleasedHandleReleasesAfterItsWaiters) {
    std::vector<std::string> seen;
    // With true the handle releases itself. Both waiters must still find the result, so the
    // release has to come after the last of them resumes.
    const auto handle = ContentSystem::LoadContentCatalogAsync(CatalogUrl(), true);
    Engine::StartTask(AwaitAndRecord(handle, &seen));
    Engine::StartTask(AwaitAndRecord(handle, &seen));
    // Waits for the waiters rather than for the handle, because the order between the two is what
    // is being tested.
    ASSERT_TRUE(Engine::RunUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"Catalog_Main", "Catalog_Main"}));
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.Status(), OperationStatus::Succeeded);
}

// Adds nothing to Component; it is there only to own the coroutine started on the game object.
class Host : public engine::Component {};

TEST_F(ContentSystemTest, DestroyingAWaitingTaskWithdrawsItsWait) {
    // The stalled answer keeps the handle pending, so the coroutine is still waiting when its
    // object is destroyed.
    _server->SetFault("/AARes/1/Catalog_Main/Catalog_Main.json", tools::Fault::Stall());
    std::vector<std::string> seen;
    const auto handle = ContentSystem::LoadContentCatalogAsync(CatalogUrl(), false);
    auto object = engine::GameObject::Create("waiter");
    object->AddComponent<Host>()->StartCoroutine(AwaitAndRecord(handle, &seen));
    // One frame runs with the wait pending and another after Destroy, so the object's end has been
    // handled before the answer is let through.
    Engine::RunFrame();
    engine::GameObject::Destroy(object);
    Engine::RunFrame();
    _server->ClearFaults();
    // The load itself does not depend on its waiter and must still succeed. An entry in `seen`
    // would mean that the destroyed coroutine had been resumed.
    Finish(handle);
    EXPECT_EQ(handle.Status(), OperationStatus::Succeeded);
    EXPECT_TRUE(seen.empty());
}

// One way for a catalog load to fail. `arrange` runs inside the test, when the server is up, and
// `error` need only be part of the handle's error text.
struct CatalogFailure {
    std::string name;
    // Prepares the failure; gives the address to load.
    std::function<std::string(ContentSystemTest&)> arrange;
    std::string error;
};

void PrintTo(const CatalogFailure& c, std::ostream* out) {
    *out << c.name;
}

class ContentSystemCatalogFailureTest : public ContentSystemTest,
                                        public ::testing::WithParamInterface<CatalogFailure> {};

TEST_P(ContentSystemCatalogFailureTest, GivesAFailedHandleWithTheReason) {
    // Set before the load starts, so that the stalled case ends after 0.3 seconds instead of the
    // usual timeout.
    engine::EngineSettings::Current().testNetworkTimeoutSeconds = 0.3;
    const std::string address = GetParam().arrange(*this);
    const auto handle = Finish(ContentSystem::LoadContentCatalogAsync(address, false));
    EXPECT_EQ(handle.Status(), OperationStatus::Failed);
    EXPECT_THAT(handle.Error().value_or(""), HasSubstr(GetParam().error));
    EXPECT_EQ(handle.Result(), nullptr);
    // A failed load must not leave a half-built locator registered.
    EXPECT_TRUE(ContentSystem::ResourceLocators().empty());
}

// The cases fail at different stages: the HTTP status, the transfer, JSON parsing, the catalog's
// shape, and reading a local file. Where a server fault is set on /c.json no such file is written,
// so the answer comes from the fault alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentSystemCatalogFailureTest,
    ::testing::Values(
        CatalogFailure{"Missing", [](auto& t) { return t.Url("/missing.json"); }, "HTTP/1.1 404 Not Found"},
        CatalogFailure{"ServerError",
                       [](auto& t) {
                           t.Server().SetFault("/c.json", tools::Fault::Status(503));
                           return t.Url("/c.json");
                       },
                       "HTTP/1.1 503 Service Unavailable"},
        CatalogFailure{"Truncated",
                       [](auto& t) {
                           // Uses the packed catalog, a real file with a body to cut. The loss
                           // must be reported as a failed download, not as bad JSON.
                           t.Server().SetFault("/AARes/1/Catalog_Main/Catalog_Main.json",
                                               tools::Fault::Cut());
                           return t.Url("/AARes/1/Catalog_Main/Catalog_Main.json");
                       },
                       "cannot download catalog"},
        CatalogFailure{"Stalled",
                       [](auto& t) {
                           t.Server().SetFault("/c.json", tools::Fault::Stall());
                           return t.Url("/c.json");
                       },
                       "timed out"},
        CatalogFailure{"NotJson",
                       [](auto& t) {
                           WriteFile(t.Root() / "c.json", "<html>not a catalog</html>");
                           return t.Url("/c.json");
                       },
                       "invalid catalog " /* address */},
        CatalogFailure{"WrongShape",
                       [](auto& t) {
                           // This is valid JSON, so parsing succeeds; "assets" is an object where
                           // an array is needed, and the error must name the member and both
                           // kinds.
                           WriteFile(t.Root() / "c.json",
                                     R"({"formatVersion":1,"locatorId":"L","bundles":[],"assets":{}})");
                           return t.Url("/c.json");
                       },
                       "assets: expected an array, found an object"},
        CatalogFailure{"TruncatedFile",
                       [](auto& t) {
                           const std::string text =
                               ReadFile(t.Root() / "AARes/1/Catalog_Main/Catalog_Main.json");
                           // Half of a good catalog is read from disk, where no transfer can
                           // notice the cut, so the JSON parser has to.
                           WriteFile(t.Root() / "c.json", text.substr(0, text.size() / 2));
                           return "file:///" + (t.Root() / "c.json").string();
                       },
                       "not valid JSON"},
        CatalogFailure{"MissingFile", [](auto& t) { return "file://" + (t.Root() / "none.json").string(); },
                       "cannot read catalog"},
        CatalogFailure{"Folder", [](auto& t) { return t.Root().string(); }, "Is a directory"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ContentSystemTest, LoadsATextAssetAndKeepsItsBundlesInTheCache) {
    LoadCatalog();
    const auto hello = Finish(ContentSystem::LoadTextAssetAsync("Texts/hello"));
    ASSERT_EQ(hello.Status(), OperationStatus::Succeeded) << hello.Error().value_or("");
    EXPECT_EQ(hello.Result().name, "hello.txt");
    EXPECT_EQ(hello.Result().Text(), "hello");
    // Baseline for the second load below: one request so far for this bundle.
    EXPECT_EQ(_server->RequestCount("/AARes/1/texts.bundle"), 1u);
    // Its dependency was fetched and checked too.
    EXPECT_EQ(_server->RequestCount("/AARes/1/shared.bundle"), 1u);
    EXPECT_TRUE(fs::is_regular_file(CacheFile("texts.bundle")));
    EXPECT_TRUE(fs::is_regular_file(CacheFile("shared.bundle")));

    // The second asset lies in the same bundle, so it must come without another request: the count
    // stays at 1.
    const auto bye = Finish(ContentSystem::LoadTextAssetAsync("Texts/bye"));
    ASSERT_EQ(bye.Status(), OperationStatus::Succeeded);
    EXPECT_EQ(bye.Result().Text(), "bye");
    EXPECT_EQ(_server->RequestCount("/AARes/1/texts.bundle"), 1u);
    // Release also drops the asset's bytes; Result may still be called and gives an empty asset.
    hello.Release();
    EXPECT_TRUE(hello.Result().bytes.empty());
}

// What a crash can leave of a cached bundle, which is written without a flush:
// the intact copy in, a damaged one out.
struct CachedDamage {
    std::string name;
    std::function<std::string(std::string intact)> damage;
};

void PrintTo(const CachedDamage& damage, std::ostream* out) {
    *out << damage.name;
}

class ContentSystemCachedDamageTest : public ContentSystemTest,
                                      public ::testing::WithParamInterface<CachedDamage> {};

// The damaged copy is found by its size or hash, downloaded again and replaced,
// with no line of its own.
TEST_P(ContentSystemCachedDamageTest, IsDownloadedAgainAndReplaced) {
    LoadCatalog();
    // The first load fills the cache, giving the test a good copy to damage.
    Finish(ContentSystem::LoadTextAssetAsync("Texts/bye"));
    const std::string intact = ReadFile(_serverRoot / "AARes/1/texts.bundle");
    ASSERT_EQ(ReadFile(CacheFile("texts.bundle")), intact);
    const std::string damaged = GetParam().damage(intact);
    ASSERT_NE(damaged, intact);
    WriteFile(CacheFile("texts.bundle"), damaged);
    // Cleared here so that the final check sees only what the second load logs.
    _log.Clear();

    const auto bye = Finish(ContentSystem::LoadTextAssetAsync("Texts/bye"));
    ASSERT_EQ(bye.Status(), OperationStatus::Succeeded) << bye.Error().value_or("");
    EXPECT_EQ(bye.Result().Text(), "bye");
    // One request filled the cache and one replaced the damaged copy. A count of 1 would mean that
    // the damaged file had been used.
    EXPECT_EQ(_server->RequestCount("/AARes/1/texts.bundle"), 2u);
    EXPECT_EQ(ReadFile(CacheFile("texts.bundle")), intact);
    EXPECT_EQ(_log.Texts(), std::vector<std::string>{});
}

// Three cases change the size. ZeroedBlock swaps 64 bytes, a third of the way in, for 64 zeros, so
// the size stays the same and only the hash can tell.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentSystemCachedDamageTest,
    ::testing::Values(
        CachedDamage{"Empty", [](std::string) { return std::string(); }},
        CachedDamage{"CutShort", [](std::string intact) { return intact.substr(0, intact.size() / 2); }},
        // The right size, but a block that never reached the disk reads as zeros.
        CachedDamage{"ZeroedBlock",
                     [](std::string intact) { return intact.replace(intact.size() / 3, 64, 64, '\0'); }},
        CachedDamage{"OtherBytes", [](std::string) { return std::string("damaged"); }}),
    [](const auto& info) { return info.param.name; });

// A catalog with one bundle "b.bundle" whose catalog entry says `bytes`, while
// the server holds `served`.
std::string OneBundleCatalog(const std::string& address, std::string_view bytes) {
    tools::CatalogContent content;
    content.locatorId = "One";
    // Size and hash both come from `bytes`, so the entry agrees with itself. A mismatch arises
    // only when the server holds something else.
    content.bundles = {{"b.bundle", address, bytes.size(), ContentHash(Bytes(bytes))}};
    content.assets = {{"k", "TextAsset", "a.txt", 0, {}}};
    return tools::WriteCatalogJson(content);
}

// `catalogBytes` are what the catalog describes and `servedBytes` what the server sends. When they
// are equal, the download passes its checks and the failure has to come later.
struct BundleFailure {
    std::string name;
    std::string catalogBytes;
    std::string servedBytes;
    std::string error;
};

void PrintTo(const BundleFailure& c, std::ostream* out) {
    *out << c.name;
}

class ContentSystemBundleFailureTest : public ContentSystemTest,
                                       public ::testing::WithParamInterface<BundleFailure> {};

TEST_P(ContentSystemBundleFailureTest, GivesAFailedHandleAndCachesNothing) {
    WriteFile(_serverRoot / "b.bundle", GetParam().servedBytes);
    WriteFile(_serverRoot / "one.json",
              OneBundleCatalog(_server->BaseUrl() + "/b.bundle", GetParam().catalogBytes));
    // The catalog loads even though its bundle is bad, because bundles are not fetched until an
    // asset needs them.
    ASSERT_EQ(
        Finish(ContentSystem::LoadContentCatalogAsync(_server->BaseUrl() + "/one.json", false)).Status(),
        OperationStatus::Succeeded);
    const auto handle = Finish(ContentSystem::LoadTextAssetAsync("k"));
    EXPECT_EQ(handle.Status(), OperationStatus::Failed);
    EXPECT_THAT(handle.Error().value_or(""), HasSubstr(GetParam().error));
    EXPECT_TRUE(handle.Result().bytes.empty());
    // Bytes that match the catalog may be cached even if they are no zip archive, as the cache
    // goes by size and hash. Only mismatched downloads must leave nothing behind.
    if (GetParam().catalogBytes != GetParam().servedBytes) {
        EXPECT_FALSE(fs::exists(_scope.Folder() / "data/BundleCache/b.bundle"));
    }
}

// In HashMismatch both texts have 8 bytes, so only the hash differs. In SizeMismatch 3 bytes
// arrive where 8 are stated. In the last case 8 are served against 3, and the transfer is refused
// before any hash could be compared. Empty agrees in size and hash, so opening the archive is what
// fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentSystemBundleFailureTest,
    ::testing::Values(BundleFailure{"NotAZip", "not a zip", "not a zip", "not a zip archive"},
                      BundleFailure{"Empty", "", "", "not a zip archive"},
                      BundleFailure{"HashMismatch", "abcdefgh", "abcdefgz", "does not match the catalog's"},
                      BundleFailure{"SizeMismatch", "abcdefgh", "abc",
                                    "it has 3 bytes where the catalog says 8"},
                      // The download stops at the catalog's size.
                      BundleFailure{"LargerThanTheCatalogSays", "abc", "abcdefgh",
                                    "answer larger than the limit of 3 bytes"}),
    [](const auto& info) { return info.param.name; });

// One file operation to fail while a bundle is being stored in the cache.
struct CacheFault {
    std::string name;
    ContentFileSystem::Operation operation;
};

void PrintTo(const CacheFault& fault, std::ostream* out) {
    *out << fault.name;
}

class ContentSystemCacheFaultTest : public ContentSystemTest,
                                    public ::testing::WithParamInterface<CacheFault> {
protected:
    void FailInCache(ContentFileSystem::Operation operation) {
        const std::string cache = (_scope.Folder() / "data/BundleCache").string();
        // Captures by value because the injector is called long after this function has returned.
        // Only paths under the cache folder fail; a default FileResult lets the operation go
        // ahead.
        ContentFileSystem::SetFaultInjectorForTests([=](auto attempted, const std::string& path) {
            if (attempted == operation && path.starts_with(cache))
                return FileResult<>::Failure("injected fault");
            return FileResult<>();
        });
    }
};

// The cache cannot keep the bundle: the load still succeeds from the download,
// no temporary is left, and the next load downloads again.
TEST_P(ContentSystemCacheFaultTest, ABundleTheCacheCannotKeepIsDownloadedAgain) {
    LoadCatalog();
    // Installed after the catalog is loaded, so only the bundle's way into the cache is affected.
    FailInCache(GetParam().operation);
    for (int load = 1; load <= 2; ++load) {
        const auto bye = Finish(ContentSystem::LoadTextAssetAsync("Texts/bye"));
        ASSERT_EQ(bye.Status(), OperationStatus::Succeeded) << bye.Error().value_or("");
        EXPECT_EQ(bye.Result().Text(), "bye");
        // The count equals the load's number, 1 and then 2, which shows that nothing was served
        // from the cache.
        EXPECT_EQ(_server->RequestCount("/AARes/1/texts.bundle"), static_cast<std::size_t>(load));
    }
    EXPECT_FALSE(fs::exists(CacheFile("texts.bundle")));
    // The bundle is written under a ".tmp" name beside its final path and then renamed; a failure
    // on the way must remove that file.
    EXPECT_FALSE(fs::exists(CacheFile("texts.bundle").string() + ".tmp"));
    EXPECT_TRUE(
        _log.Contains("[ContentSystem] cannot keep bundle texts.bundle in the cache: injected fault"));
}

// These are the steps of storing a bundle, in order. In the Rename case the temporary is already
// written, so its removal is really put to the test.
INSTANTIATE_TEST_SUITE_P(Cases, ContentSystemCacheFaultTest,
                         ::testing::Values(CacheFault{"CreateFolder",
                                                      ContentFileSystem::Operation::CreateDirectories},
                                           CacheFault{"Write", ContentFileSystem::Operation::Write},
                                           CacheFault{"Rename", ContentFileSystem::Operation::Rename}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ContentSystemTest, AnUnreadableCachedBundleIsDownloadedAgain) {
    LoadCatalog();
    Finish(ContentSystem::LoadTextAssetAsync("Texts/bye"));
    // Only reads fail. Writing still works, so the bundle downloaded again can be stored in place
    // of the unreadable one.
    ContentFileSystem::SetFaultInjectorForTests([](auto operation, const std::string&) {
        return operation == ContentFileSystem::Operation::Read ? FileResult<>::Failure("injected fault")
                                                               : FileResult<>();
    });
    const auto bye = Finish(ContentSystem::LoadTextAssetAsync("Texts/bye"));
    ASSERT_EQ(bye.Status(), OperationStatus::Succeeded) << bye.Error().value_or("");
    EXPECT_EQ(_server->RequestCount("/AARes/1/texts.bundle"), 2u);
    EXPECT_TRUE(fs::is_regular_file(CacheFile("texts.bundle")));
}

// Whatever is raised inside a load (here an allocation failure while the
// cached bundle is read) ends it as failed: no load stays pending.
TEST_F(ContentSystemTest, AnErrorInsideALoadFailsItsHandle) {
    LoadCatalog();
    Finish(ContentSystem::LoadTextAssetAsync("Texts/bye"));
    // Set after the cache is filled, so the second load gets as far as reading the cached file and
    // meets the exception there.
    ContentFileSystem::SetFaultInjectorForTests([](auto operation, const std::string&) {
        if (operation == ContentFileSystem::Operation::Read)
            throw std::bad_alloc();
        return FileResult<>();
    });
    const auto bye = Finish(ContentSystem::LoadTextAssetAsync("Texts/bye"));
    EXPECT_EQ(bye.Status(), OperationStatus::Failed);
    // The exception's what() text follows the step that failed. Unlike an ordinary read failure,
    // it does not lead to a new download.
    EXPECT_EQ(bye.Error(), "cannot fetch bundle texts.bundle: std::bad_alloc");
}

TEST_F(ContentSystemTest, ACacheThatCannotBeListedFailsTheCleaning) {
    ContentFileSystem::SetFaultInjectorForTests([](auto operation, const std::string&) {
        return operation == ContentFileSystem::Operation::List ? FileResult<>::Failure("injected fault")
                                                               : FileResult<>();
    });
    // Initialization creates the cache folder, so the cleaning has something to list and fails
    // from the injected fault.
    Finish(ContentSystem::InitializeAsync());
    const auto cleaned = Finish(ContentSystem::CleanBundleCacheAsync());
    EXPECT_EQ(cleaned.Status(), OperationStatus::Failed);
    EXPECT_THAT(cleaned.Error().value_or(""), HasSubstr(": injected fault"));
}

// Runs both loads of "texts.bundle" to their end and checks what each read.
void ExpectHelloAndBye(const OperationHandle<TextAsset>& hello, const OperationHandle<TextAsset>& bye) {
    // A fatal failure returns only from this helper, so the caller's own checks still run
    // afterwards.
    ASSERT_TRUE(Engine::RunUntil([&] { return hello.IsDone() && bye.IsDone(); }));
    ASSERT_EQ(hello.Status(), OperationStatus::Succeeded) << hello.Error().value_or("");
    ASSERT_EQ(bye.Status(), OperationStatus::Succeeded) << bye.Error().value_or("");
    EXPECT_EQ(hello.Result().Text(), "hello");
    EXPECT_EQ(bye.Result().Text(), "bye");
}

TEST_F(ContentSystemTest, TwoLoadsFromOneBundleAtOnceShareOneDownload) {
    LoadCatalog();
    const auto hello = ContentSystem::LoadTextAssetAsync("Texts/hello");
    // Started before the engine has run for the first load, so the bundle's fetch is still under
    // way when the second load asks for it.
    const auto bye = ContentSystem::LoadTextAssetAsync("Texts/bye");
    ExpectHelloAndBye(hello, bye);
    EXPECT_EQ(_server->RequestCount("/AARes/1/texts.bundle"), 1u);
    EXPECT_EQ(_server->RequestCount("/AARes/1/shared.bundle"), 1u);
}

// Two loads of one cached bundle share its fetch: the second joins at once
// (most often before the worker has checked the bytes: its read runs there
// too) or once the worker is done (the completion not yet delivered: it reads
// the bytes itself).
class ContentSystemCachedBundleSharedTest : public ContentSystemTest,
                                            public ::testing::WithParamInterface<bool> {};

TEST_P(ContentSystemCachedBundleSharedTest, BothLoadsGetTheirAssets) {
    const bool joinPastTheCheck = GetParam();
    LoadCatalog();
    // Loading "Texts/hello" brings both bundles into the cache, so neither load below needs the
    // server.
    Finish(ContentSystem::LoadTextAssetAsync("Texts/hello"));
    const auto bye = ContentSystem::LoadTextAssetAsync("Texts/bye");
    // Waiting for the workers does not run the engine: the check of the bytes is finished, but its
    // completion has not been delivered when the second load joins.
    if (joinPastTheCheck)
        engine::WorkerPool::WaitUntilIdle();
    const auto hello = ContentSystem::LoadTextAssetAsync("Texts/hello");
    ExpectHelloAndBye(hello, bye);
    // The single request is the one that filled the cache; neither of the two later loads adds
    // another.
    EXPECT_EQ(_server->RequestCount("/AARes/1/texts.bundle"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentSystemCachedBundleSharedTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "PastTheCheck" : "AtOnce"; });

// The asset's own bundle lacks its entry and its other bundle cannot be
// fetched: every bundle is waited for before the entry's failure counts.
TEST_F(ContentSystemTest, ABundleThatCannotBeFetchedFailsTheLoadBeforeTheEntryRead) {
    LoadCatalog();
    // Points "Texts/hello" at an entry its bundle does not have and leaves all other locations as
    // they are, so that both failures are present in one load.
    ContentSystem::SetInternalIdTransform([](const ResourceLocation* location) -> std::optional<InternalId> {
        if (location->primaryKey == "Texts/hello")
            return InternalId("missing.txt");
        return InternalId::Borrow(location->internalId);
    });
    // Nothing has cached this bundle yet, so with the server's file gone it cannot be had from
    // anywhere.
    fs::remove(_serverRoot / "AARes/1/shared.bundle");
    const auto hello = Finish(ContentSystem::LoadTextAssetAsync("Texts/hello"));
    EXPECT_EQ(hello.Status(), OperationStatus::Failed);
    // The error must be the failed download. A text about "missing.txt" would mean that the entry
    // was judged before every bundle had arrived.
    EXPECT_THAT(hello.Error().value_or(""), HasSubstr("cannot download bundle shared.bundle"));
}

// The load's task ends while its bundle is read on a worker: the read is
// dropped and the handle never ends.
TEST_F(ContentSystemTest, ALoadWhoseTaskEndsMidwayDropsItsRead) {
    LoadCatalog();
    // With the bundle cached, the next load reads it on a worker instead of going to the server.
    Finish(ContentSystem::LoadTextAssetAsync("Texts/bye"));
    const auto bye = ContentSystem::LoadTextAssetAsync("Texts/bye");
    // Ends the load's task while the read may still be running. Waiting for the workers then lets
    // that read finish with nobody left to take its result.
    Engine::ResetForTests();
    engine::WorkerPool::WaitUntilIdle();
    // None means neither succeeded nor failed. The handle will never be done, so Finish cannot be
    // used here.
    EXPECT_EQ(bye.Status(), OperationStatus::None);
}

// A catalog comes from the server: it may not make the player read local files.
TEST_F(ContentSystemTest, ABundleTheCatalogNamesByALocalAddressIsRefused) {
    const std::string bundle = (_serverRoot / "AARes/1/texts.bundle").string();
    for (const std::string& address : {"file://" + bundle, bundle}) {
        SCOPED_TRACE(address);
        ContentSystem::ResetForTests();
        // The catalog states the true size and hash of a good bundle, so the address is the only
        // reason left to refuse it.
        WriteFile(_serverRoot / "one.json", OneBundleCatalog(address, ReadFile(bundle)));
        ASSERT_EQ(Finish(ContentSystem::LoadContentCatalogAsync(Url("/one.json"), false)).Status(),
                  OperationStatus::Succeeded);
        const auto handle = Finish(ContentSystem::LoadTextAssetAsync("k"));
        EXPECT_EQ(handle.Status(), OperationStatus::Failed);
        EXPECT_EQ(handle.Error(),
                  "bundle b.bundle: the catalog's address " + address + " is not http or https");
    }
}

TEST_F(ContentSystemTest, ABundleWithoutTheAssetFails) {
    LoadCatalog();
    // The bundle itself is fetched and opened normally; only the entry name asked of it is wrong.
    ContentSystem::SetInternalIdTransform([](const ResourceLocation* location) -> std::optional<InternalId> {
        if (location->primaryKey == "Texts/bye")
            return InternalId("missing.txt");
        return InternalId::Borrow(location->internalId);
    });
    const auto handle = Finish(ContentSystem::LoadTextAssetAsync("Texts/bye"));
    EXPECT_EQ(handle.Status(), OperationStatus::Failed);
    EXPECT_THAT(handle.Error().value_or(""), HasSubstr("the bundle has no entry \"missing.txt\""));
}

TEST_F(ContentSystemTest, AnUnknownKeyFails) {
    LoadCatalog();
    // A catalog is loaded, so the key is looked up and not found, and the error names both the
    // type and the key.
    const auto handle = Finish(ContentSystem::LoadTextAssetAsync("Texts/none"));
    EXPECT_EQ(handle.Status(), OperationStatus::Failed);
    EXPECT_EQ(handle.Error(), "no TextAsset has the key \"Texts/none\" in the loaded catalogs");
}

TEST_F(ContentSystemTest, EveryLocationPassesTheTransformBeforeItLoads) {
    // Bundles are routed to the packed files on disk: the server sees no bundle request.
    std::vector<std::string> seen;
    const fs::path bundles = _serverRoot / "AARes/1";
    // The lambda refers to the test's locals, so every load that calls it has to finish before the
    // test returns.
    ContentSystem::SetInternalIdTransform([&](const ResourceLocation* location) -> std::optional<InternalId> {
        seen.push_back(location->resourceType.value_or("none") + " " + location->primaryKey);
        // A local path is accepted from the transform, although the same path is refused when it
        // comes from the catalog.
        if (location->resourceType == "Bundle")
            return InternalId((bundles / location->primaryKey).string());
        return InternalId::Borrow(location->internalId);
    });
    LoadCatalog();
    const auto hello = Finish(ContentSystem::LoadTextAssetAsync("Texts/hello"));
    ASSERT_EQ(hello.Status(), OperationStatus::Succeeded) << hello.Error().value_or("");
    EXPECT_EQ(hello.Result().Text(), "hello");
    // The order is fixed: the catalog, then the asset, its own bundle and the bundle it depends
    // on, each passed through once.
    EXPECT_EQ(seen, (std::vector<std::string>{"Catalog " + CatalogUrl(), "TextAsset Texts/hello",
                                              "Bundle texts.bundle", "Bundle shared.bundle"}));
    EXPECT_EQ(_server->RequestCount("/AARes/1/texts.bundle"), 0u);
    // Bundles read from local files are not copied into the cache.
    EXPECT_FALSE(fs::exists(_scope.Folder() / "data/BundleCache/texts.bundle"));
}

TEST_F(ContentSystemTest, ATransformThatGivesNoIdOrFailsFailsTheLoad) {
    // An empty optional means that there is no id to load from, which must fail the load rather
    // than fall back to the original address.
    ContentSystem::SetInternalIdTransform(
        [](const ResourceLocation*) { return std::optional<InternalId>(); });
    auto handle = Finish(ContentSystem::LoadContentCatalogAsync(CatalogUrl(), false));
    EXPECT_EQ(handle.Status(), OperationStatus::Failed);
    EXPECT_EQ(handle.Error(), "the internal-id transform gave no id for \"" + CatalogUrl() + "\"");

    // An exception thrown by the transform must end up in the handle's error and not escape into
    // the engine's loop.
    ContentSystem::SetInternalIdTransform(
        [](const ResourceLocation*) -> std::optional<InternalId> { throw std::runtime_error("broken"); });
    handle = Finish(ContentSystem::LoadContentCatalogAsync(CatalogUrl(), false));
    EXPECT_EQ(handle.Status(), OperationStatus::Failed);
    EXPECT_THAT(handle.Error().value_or(""), HasSubstr(": broken"));
}

TEST_F(ContentSystemTest, CleaningTheBundleCacheKeepsWhatLoadedCatalogsName) {
    LoadCatalog();
    Finish(ContentSystem::LoadTextAssetAsync("Texts/bye"));
    // `stale` lies under a bundle the catalog names, but with another hash. `gone` lies under a
    // bundle no catalog names, so its whole folder has to go.
    const fs::path stale = _scope.Folder() / "data/BundleCache/texts.bundle" / std::string(64, '0');
    const fs::path gone = _scope.Folder() / "data/BundleCache/old.bundle" / std::string(64, '1');
    WriteFile(stale, "old");
    WriteFile(gone, "old");

    const auto cleaned = Finish(ContentSystem::CleanBundleCacheAsync());
    EXPECT_EQ(cleaned.Status(), OperationStatus::Succeeded);
    // The current copy must survive beside the stale one: what is kept is decided by bundle and
    // hash together, not by the folder's name.
    EXPECT_TRUE(fs::exists(CacheFile("texts.bundle")));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(gone.parent_path()));

    // With no catalog loaded nothing is named any more, so the second cleaning must empty the
    // cache but keep its folder.
    ContentSystem::ResetForTests();
    EXPECT_EQ(Finish(ContentSystem::CleanBundleCacheAsync()).Status(), OperationStatus::Succeeded);
    EXPECT_TRUE(fs::is_empty(_scope.Folder() / "data/BundleCache"));
}

TEST_F(ContentSystemTest, InitializationPreparesTheCacheAndReleasesItself) {
    const auto handle = Finish(ContentSystem::InitializeAsync());
    EXPECT_EQ(handle.Status(), OperationStatus::Succeeded);
    // No one called Release here; the handle let itself go once it was done, and its status can
    // still be read.
    EXPECT_FALSE(handle.IsValid());
    EXPECT_TRUE(fs::is_directory(_scope.Folder() / "data/BundleCache"));

    // A persistent data folder that is a file cannot hold the cache.
    WriteFile(_scope.Folder() / "file", "x");
    // No folder can be created beneath a regular file. The second call must try the new location
    // rather than repeat the first one's success.
    engine::EngineSettings::Current().persistentDataFolder = _scope.Folder() / "file";
    const auto failed = Finish(ContentSystem::InitializeAsync());
    EXPECT_EQ(failed.Status(), OperationStatus::Failed);
    EXPECT_THAT(failed.Error().value_or(""), HasSubstr("cannot prepare the bundle cache"));
}

TEST(OperationHandleTest, ADefaultHandleIsInvalidAndEmpty) {
    // No operation stands behind this handle, yet each of its queries must answer with an empty or
    // neutral value.
    const OperationHandle<TextAsset> handle;
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.Status(), OperationStatus::None);
    EXPECT_EQ(handle.Error(), std::nullopt);
    EXPECT_TRUE(handle.Result().name.empty());
    // Releasing a handle that holds nothing is allowed and does nothing.
    handle.Release();
    EXPECT_EQ(ToString(OperationStatus::Failed), "Failed");
}

}  // namespace
}  // namespace platform::content
