/*
 * Drives the static bundle router through its outcomes for an id: the packaged folder for a bundle
 * the manifest names, the shared "bundles" folder in flat mode, or the id unchanged. A test lays
 * down the build configuration, the stored version folder and the manifest, then calls Initialize,
 * which reads them, and then transforms ids. Table tests cover the routing rules and the
 * manifest's log lines; the last test plugs the router into the content system and counts requests
 * at a local server. All these parts keep static state, so the fixture resets them after each
 * test.
 */
#include "Script/Start/BuiltinBundleRedirect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentPacker/ContentPacker.h"
#include "ContentServer/ContentServer.h"
#include "Script.AOT/LocalSave/LocalStorage.h"
#include "Script.AOT/PackageInfo/BuildConfigException.h"
#include "Script.AOT/PackageInfo/BuildConfigReader.h"
#include "content/ContentSystem.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "net/HttpClient.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using AOT::LocalSave::LocalStorage;
using platform::content::ContentSystem;
using platform::content::OperationStatus;
using platform::content::ResourceLocation;
using platform::engine::Engine;
using platform::engine::LogLevel;
using platform::engine::LogLine;
using ::testing::HasSubstr;

// Missing parent folders are made first, because opening an ofstream does not create them. The
// stream is a temporary, so the file is flushed and closed when the statement ends, before the
// router reads it.
void WriteFile(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

class BuiltinBundleRedirectTest : public ::testing::Test {
protected:
    void TearDown() override {
        BuiltinBundleRedirect::ResetForTests();
        Qel::BuildConfigReader::ResetForTests();
        platform::engine::PlayerPrefs::ResetForTests();
        ContentSystem::ResetForTests();
        platform::net::HttpClient::ResetForTests();
    }

    // Call it before Initialize, which takes its values from here. std::nullopt leaves the item
    // out altogether (no stored key, no manifest file), while an empty manifest string still
    // writes an empty file.
    void Configure(bool flat, std::optional<std::string> version, std::optional<std::string> manifest) {
        _scope.WriteResource("buildconfig.json",
                             flat ? R"({"UseFlatBundle":true})" : R"({"UseFlatBundle":false})");
        if (version)
            LocalStorage::SetString("RemoteVersionLink", *version);
        if (manifest)
            WriteFile(AaFolder() / "builtin_bundles.json", *manifest);
    }
    fs::path AaFolder() const { return _scope.Folder() / "assets/aa"; }
    // Returns an owned string, because the router's result may borrow from `location`, which is
    // gone once this returns.
    static std::optional<std::string> Transform(const std::string& id) {
        ResourceLocation location;
        location.internalId = id;
        auto transformed = BuiltinBundleRedirect::TransformInternalId(&location);
        if (!transformed)
            return std::nullopt;
        return transformed->ToString();
    }
    // Keeps only the router's own lines, in log order, so the counts and indexes the tests use do
    // not shift when something else logs.
    std::vector<LogLine> RouterLines() const {
        std::vector<LogLine> lines;
        for (const auto& line : _log.Lines())
            if (line.text.starts_with("[BuiltinBundleRedirect]"))
                lines.push_back(line);
        return lines;
    }

    // Both members outlive TearDown, so its resets still run inside the engine scope; the log
    // capture, declared second, is destroyed first.
    platform::engine::EngineTestScope _scope;
    platform::engine::LogCapture _log;
};

struct RouteCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and made of letters
    // and digits.
    std::string name;
    bool flat;
    // None: "RemoteVersionLink" is not in the store.
    std::optional<std::string> version;
    std::string id;
    // "{aa}" stands for the packaged folder "aa".
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const RouteCase& c, std::ostream* out) {
    *out << c.name;
}

class BuiltinBundleRedirectRouteTest : public BuiltinBundleRedirectTest,
                                       public ::testing::WithParamInterface<RouteCase> {};

TEST_P(BuiltinBundleRedirectRouteTest, AppliesTheFirstRuleThatFits) {
    const RouteCase& c = GetParam();
    // The empty and the repeated name must disturb no rule: an empty id still passes unchanged
    // although "" is listed, and "dup.bundle" still goes to the package.
    Configure(c.flat, c.version, R"({"bundles":["shipped.bundle","","dup.bundle","dup.bundle"]})");
    BuiltinBundleRedirect::Initialize();
    std::string expected = c.expected;
    // The packaged folder depends on the test's scope, so the table cannot hold it; the four
    // characters of "{aa}" are swapped for it here and the rest, such as "/shipped.bundle", stays.
    if (expected.starts_with("{aa}"))
        expected.replace(0, 4, AaFolder().string());
    EXPECT_EQ(Transform(c.id), expected);
}

// The manifest is matched by exact case against the name after the last "/" or "\", and wins over
// the flat rewrite. That rewrite is a plain text replacement, not a match of whole path segments:
// with version "1.0.3", "AARes/1.0.31/ui.bundle" becomes "AARes/bundles1/ui.bundle", and each
// occurrence in the id is replaced. Without a stored version the folder counts as "0", so
// "AARes/01/" becomes "AARes/bundles1/". Ids that do not end in ".bundle", catalogs among them,
// pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rules, BuiltinBundleRedirectRouteTest,
    ::testing::Values(
        RouteCase{"ShippedFromTheServerAddress", false, "1.0.3", "http://cdn/AARes/1.0.3/shipped.bundle",
                  "{aa}/shipped.bundle"},
        RouteCase{"ShippedWinsOverTheFlatRewrite", true, "1.0.3", "http://cdn/AARes/1.0.3/shipped.bundle",
                  "{aa}/shipped.bundle"},
        RouteCase{"ShippedBehindBackslashes", false, "1.0.3", "C:\\game\\AARes\\1.0.3\\shipped.bundle",
                  "{aa}/shipped.bundle"},
        RouteCase{"ShippedBehindMixedSeparators", false, "1.0.3", "a\\b/c\\dup.bundle", "{aa}/dup.bundle"},
        RouteCase{"CaseDifferenceIsNotShipped", false, "1.0.3", "http://cdn/AARes/1.0.3/Shipped.bundle",
                  "http://cdn/AARes/1.0.3/Shipped.bundle"},
        RouteCase{"CaseDifferenceInFlatModeIsRewritten", true, "1.0.3",
                  "http://cdn/AARes/1.0.3/Shipped.bundle", "http://cdn/AARes/bundles/Shipped.bundle"},
        RouteCase{"FlatRewrite", true, "1.0.3", "http://cdn/AARes/1.0.3/ui.bundle",
                  "http://cdn/AARes/bundles/ui.bundle"},
        RouteCase{"FlatRewriteEveryOccurrence", true, "1.0.3",
                  "http://cdn/AARes/1.0.3/x/AARes/1.0.3/ui.bundle",
                  "http://cdn/AARes/bundles/x/AARes/bundles/ui.bundle"},
        RouteCase{"FlatRewriteOfALongerFolderName", true, "1.0.3", "http://cdn/AARes/1.0.31/ui.bundle",
                  "http://cdn/AARes/bundles1/ui.bundle"},
        RouteCase{"FlatAnotherVersionFolderStays", true, "1.0.3", "http://cdn/AARes/1.0.2/ui.bundle",
                  "http://cdn/AARes/1.0.2/ui.bundle"},
        RouteCase{"FlatWithoutResFolderStays", true, "1.0.3", "http://cdn/Other/1.0.3/ui.bundle",
                  "http://cdn/Other/1.0.3/ui.bundle"},
        RouteCase{"FlatDefaultVersionFolder", true, std::nullopt, "http://cdn/AARes/0/ui.bundle",
                  "http://cdn/AARes/bundles/ui.bundle"},
        RouteCase{"FlatDefaultVersionFolderPrefix", true, std::nullopt, "http://cdn/AARes/01/ui.bundle",
                  "http://cdn/AARes/bundles1/ui.bundle"},
        RouteCase{"ClassicKeepsTheAddress", false, "1.0.3", "http://cdn/AARes/1.0.3/ui.bundle",
                  "http://cdn/AARes/1.0.3/ui.bundle"},
        RouteCase{"CatalogAddressPasses", true, "1.0.3",
                  "http://cdn/AARes/1.0.3/Catalog_Main/Catalog_Main.json",
                  "http://cdn/AARes/1.0.3/Catalog_Main/Catalog_Main.json"},
        RouteCase{"SuffixIsCaseSensitive", true, "1.0.3", "http://cdn/AARes/1.0.3/shipped.BUNDLE",
                  "http://cdn/AARes/1.0.3/shipped.BUNDLE"},
        RouteCase{"EmptyIdPasses", true, "1.0.3", "", ""},
        RouteCase{"BareShippedName", false, "1.0.3", "shipped.bundle", "{aa}/shipped.bundle"}),
    [](const auto& info) { return info.param.name; });

TEST_F(BuiltinBundleRedirectTest, BeforeInitializeEveryIdPassesAndNoLocationGivesNone) {
    // This setup would send the id to the package; it passes unchanged below only because
    // Initialize has not run.
    Configure(true, "1.0.3", R"({"bundles":["shipped.bundle"]})");
    EXPECT_EQ(Transform("http://cdn/AARes/1.0.3/shipped.bundle"), "http://cdn/AARes/1.0.3/shipped.bundle");
    EXPECT_EQ(BuiltinBundleRedirect::TransformInternalId(nullptr), std::nullopt);
    BuiltinBundleRedirect::Initialize();
    EXPECT_EQ(BuiltinBundleRedirect::TransformInternalId(nullptr), std::nullopt);
}

TEST_F(BuiltinBundleRedirectTest, APassThroughIdIsBorrowedNotCopied) {
    Configure(false, "1.0.3", R"({"bundles":["shipped.bundle"]})");
    BuiltinBundleRedirect::Initialize();
    // Calls the router directly, since the Transform helper copies the text and would hide whether
    // it was borrowed. `location` has to outlive `id`, whose view points into it.
    ResourceLocation location;
    location.internalId = "http://cdn/AARes/1.0.3/a-rather-long-bundle-name.bundle";
    const auto id = BuiltinBundleRedirect::TransformInternalId(&location);
    ASSERT_TRUE(id);
    EXPECT_TRUE(id->IsBorrowed());
    EXPECT_EQ(id->View().data(), location.internalId.data());
}

TEST_F(BuiltinBundleRedirectTest, InitializeRunsOnceWithTheValuesOfItsFirstRun) {
    Configure(true, "1.0.3", std::nullopt);
    BuiltinBundleRedirect::Initialize();
    // Each of the three changes alone would alter the result if it were read: another version or
    // the flag off leaves the id as it is, and the new manifest sends ui.bundle to the package.
    LocalStorage::SetString("RemoteVersionLink", "1.0.4");
    _scope.WriteResource("buildconfig.json", R"({"UseFlatBundle":false})");
    WriteFile(AaFolder() / "builtin_bundles.json", R"({"bundles":["ui.bundle"]})");
    BuiltinBundleRedirect::Initialize();
    EXPECT_EQ(Transform("http://cdn/AARes/1.0.3/ui.bundle"), "http://cdn/AARes/bundles/ui.bundle");
    // One flag line and one manifest line, both from the first run; the second run logs nothing.
    EXPECT_EQ(RouterLines().size(), 2u);
}

TEST_F(BuiltinBundleRedirectTest, AnUnreadableBuildConfigurationFailsAndLeavesTheRouterOff) {
    WriteFile(AaFolder() / "builtin_bundles.json", R"({"bundles":["ui.bundle"]})");
    // No buildconfig.json has been written yet. The exception comes before the flag line is
    // logged, hence no router lines below.
    EXPECT_THROW(BuiltinBundleRedirect::Initialize(), Qel::BuildConfigException);
    EXPECT_EQ(Transform("http://cdn/AARes/0/ui.bundle"), "http://cdn/AARes/0/ui.bundle");
    EXPECT_TRUE(RouterLines().empty());
    // A failed run does not use up the single initialization. With the configuration in place the
    // next call succeeds and picks up the manifest written at the start, which this call leaves
    // alone.
    Configure(true, std::nullopt, std::nullopt);
    BuiltinBundleRedirect::Initialize();
    EXPECT_EQ(Transform("http://cdn/AARes/0/ui.bundle"), AaFolder().string() + "/ui.bundle");
}

struct ManifestCase {
    std::string name;
    // None: no manifest file.
    std::optional<std::string> manifest;
    // The expected router lines in order, without the error line, which `error` describes.
    std::vector<LogLine> lines;
    // Checked by its beginning.
    std::optional<std::string> error;
};

void PrintTo(const ManifestCase& c, std::ostream* out) {
    *out << c.name;
}

class BuiltinBundleRedirectManifestTest : public BuiltinBundleRedirectTest,
                                          public ::testing::WithParamInterface<ManifestCase> {};

// The test configures the classic layout for each case, so the flag reads False throughout.
const LogLine FlagLine{LogLevel::Info, "[BuiltinBundleRedirect] 扁平化Bundle优化: False"};
const LogLine NoManifestLine{LogLevel::Info,
                             "[BuiltinBundleRedirect] 未发现 builtin_bundles.json，全部走 CDN"};
// The count is of distinct, non-empty names: "a.bundle", "", "b.bundle", "a.bundle" gives 2.
LogLine CountLine(int count) {
    return {LogLevel::Info, "[BuiltinBundleRedirect] 已加载 " + std::to_string(count) + " 个内置 bundle"};
}

TEST_P(BuiltinBundleRedirectManifestTest, ReportsWhatItRead) {
    Configure(false, "1.0.3", GetParam().manifest);
    BuiltinBundleRedirect::Initialize();
    auto lines = RouterLines();
    if (GetParam().error) {
        // Must stop the test on a mismatch, because lines[1] is read next. The error stands
        // between the flag line and the count line.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1].level, LogLevel::Error);
        EXPECT_THAT(lines[1].text, ::testing::StartsWith(*GetParam().error));
        // With the error line taken out, the remaining two can be compared whole, level included.
        lines.erase(lines.begin() + 1);
    }
    EXPECT_EQ(lines, GetParam().lines);
}

// An absent and an empty file both count as no manifest. JSON without a "bundles" member, or null,
// loads 0 names without an error. Text that does not parse, or a "bundles" of the wrong type, logs
// an error and also ends with 0 names; unlike an unreadable build configuration, it does not make
// Initialize throw.
INSTANTIATE_TEST_SUITE_P(
    Manifests, BuiltinBundleRedirectManifestTest,
    ::testing::Values(
        ManifestCase{"Absent", std::nullopt, {FlagLine, NoManifestLine}, std::nullopt},
        ManifestCase{"Empty", "", {FlagLine, NoManifestLine}, std::nullopt},
        ManifestCase{"EmptyNameAndDuplicate",
                     R"({"bundles":["a.bundle","","b.bundle","a.bundle"],"other":1})",
                     {FlagLine, CountLine(2)},
                     std::nullopt},
        ManifestCase{"NoBundlesMember", R"({"other":["a.bundle"]})", {FlagLine, CountLine(0)}, std::nullopt},
        ManifestCase{"JsonNull", "null", {FlagLine, CountLine(0)}, std::nullopt},
        ManifestCase{"NotJson",
                     "bundles: a.bundle",
                     {FlagLine, CountLine(0)},
                     "[BuiltinBundleRedirect] 清单解析失败: platform::engine::JsonException: "},
        ManifestCase{
            "WrongShape",
            R"({"bundles":"a.bundle"})",
            {FlagLine, CountLine(0)},
            "[BuiltinBundleRedirect] 清单解析失败: platform::engine::JsonException: field \"bundles\""}),
    [](const auto& info) { return info.param.name; });

// The router as the content system's transform, against the local content
// server: a shipped bundle comes from the package, another from the shared
// flat-bundle folder.
TEST_F(BuiltinBundleRedirectTest, RoutesTheBundlesOfALoadedCatalog) {
    fs::create_directories(_scope.Folder() / "server");
    tools::ContentServer server(_scope.Folder() / "server");
    // Started before packing, because the catalog's addresses are built from BaseUrl().
    server.Start();
    WriteFile(_scope.Folder() / "sources/shipped.txt", "from the package");
    WriteFile(_scope.Folder() / "sources/remote.txt", "from the server");
    tools::PackDescription description;
    description.catalogName = "Catalog_Main";
    description.bundles = {
        {"shipped.bundle", true, {{"Shipped", "shipped.txt", "TextAsset", std::nullopt, {}, {}}}},
        {"remote.bundle", false, {{"Remote", "remote.txt", "TextAsset", std::nullopt, {}, {}}}}};
    tools::PackOptions options;
    options.assetsFolder = _scope.Folder() / "sources";
    options.catalogFolder = _scope.Folder() / "server/AARes/1.0.3/Catalog_Main";
    options.bundleFolder = _scope.Folder() / "server/AARes/bundles";
    options.builtinFolder = AaFolder();
    // The catalog names its bundles under the version folder, while the packer puts them into
    // "AARes/bundles". Remote therefore loads only if the router turns "AARes/1.0.3/remote.bundle"
    // into "AARes/bundles/remote.bundle".
    options.baseAddress = server.BaseUrl() + "/AARes/1.0.3";
    tools::PackContent(description, options);
    // No manifest is passed, since packing has already filled the packaged folder with what the
    // router needs to recognise shipped.bundle.
    Configure(true, "1.0.3", std::nullopt);

    BuiltinBundleRedirect::Initialize();
    // Installed before the first load, so that no bundle address is resolved without the router.
    ContentSystem::SetInternalIdTransform(&BuiltinBundleRedirect::TransformInternalId);
    const auto catalog = ContentSystem::LoadContentCatalogAsync(
        server.BaseUrl() + "/AARes/1.0.3/Catalog_Main/Catalog_Main.json", false);
    // The load completes only while the engine is being run, so its status is checked after this
    // wait.
    ASSERT_TRUE(Engine::RunUntil([&] { return catalog.IsDone(); }));
    ASSERT_EQ(catalog.Status(), OperationStatus::Succeeded) << catalog.Error().value_or("");
    for (const auto& [key, text] :
         {std::pair("Shipped", "from the package"), std::pair("Remote", "from the server")}) {
        const auto asset = ContentSystem::LoadTextAssetAsync(key);
        ASSERT_TRUE(Engine::RunUntil([&] { return asset.IsDone(); }));
        ASSERT_EQ(asset.Status(), OperationStatus::Succeeded) << asset.Error().value_or("");
        EXPECT_EQ(asset.Result().Text(), text);
    }
    // The texts alone would not show a detour, so the requests are counted: none for the shipped
    // bundle, exactly one for the remote bundle in the shared folder, and no earlier try in the
    // version folder.
    EXPECT_EQ(server.RequestCount("/AARes/bundles/shipped.bundle"), 0u);
    EXPECT_EQ(server.RequestCount("/AARes/bundles/remote.bundle"), 1u);
    EXPECT_EQ(server.RequestCount("/AARes/1.0.3/remote.bundle"), 0u);
}

}  // namespace
