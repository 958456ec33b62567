// The maintenance operations beside the boot: the health notice, the bundle-cache clean-up and the catalog
// dump, driven on a launcher whose own boot ended at once.

#include "LauncherFixture.h"

#include "engine/Time.h"

namespace launcher_test {
namespace {

using platform::content::ContentSystem;
using platform::engine::Engine;
using platform::engine::GameObject;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

class GameLauncherMaintenanceTest : public LauncherFixture {
protected:
    // The base set-up runs before the object is created. The log is cleared last, because the boot
    // that ends in stage 1 leaves its own error line. From then on Lines() holds only what a test
    // caused, so tests can compare it whole.
    void SetUp() override {
        LauncherFixture::SetUp();
        // No build configuration: the launcher's boot ends in stage 1.
        _object = GameObject::Create("GameLauncher");
        _object->AddComponent<GameLauncher>();
        ClearLog();
    }
    // Looks the component up on each call and dereferences it at once, so it may be called only
    // while `_object` and its launcher exist.
    GameLauncherTestAccess Access() const {
        return GameLauncherTestAccess(*_object->GetComponent<GameLauncher>());
    }

    // Loads a catalog of `keys` assets (the second without a type) from a file.
    std::shared_ptr<const platform::content::ResourceLocator> LoadCatalog(const std::string& id,
                                                                          std::size_t keys) {
        // The catalog is put together by hand. With id "Catalog_A" and two keys, the assets are
        // "Catalog_A/0" with a type and "Catalog_A/1" without one, both in bundle 0.
        std::string assets;
        for (std::size_t i = 0; i < keys; ++i) {
            // The comma goes before each asset but the first, as JSON allows none after the last.
            if (i > 0)
                assets += ",";
            assets += R"({"key": ")" + id + "/" + std::to_string(i) + R"(", "name": "a)" + std::to_string(i) +
                      R"(", )" + (i == 1 ? "" : R"("type": "TextAsset", )") + R"("bundle": 0})";
        }
        auto file = DataFolder() / (id + ".json");
        // An output stream creates a file but no folders, so the folder has to exist first.
        fs::create_directories(DataFolder());
        // The stream is a temporary, closed at the end of this statement. The file is therefore
        // complete on disk before the load below opens it.
        std::ofstream(file)
            << R"({"formatVersion": 1, "locatorId": ")" << id
            << R"(", "bundles": [{"name": "b.bundle", "internalId": "http://cdn.test/b.bundle",)"
            << R"( "size": 1, "hash": ")" << std::string(64, 'a') << R"("}], "assets": [)" << assets << "]}";
        auto handle = ContentSystem::LoadContentCatalogAsync(file.string(), false);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(Engine::RunUntil([&] { return handle.IsDone(); }));
        EXPECT_EQ(handle.Status(), platform::content::OperationStatus::Succeeded)
            << handle.Error().value_or("");
        // The locator is taken out before the handle is released, and the caller gets shared
        // ownership of it.
        auto locator = handle.Result();
        handle.Release();
        return locator;
    }

    platform::engine::Ref<GameObject> _object;
};

// One row of the notice test. `name` also becomes the suffix of the test's name, so it has to be
// unique and made of letters, digits or underscores.
struct NoticeCase {
    std::string name;
    std::optional<std::string> buildConfig;
    // Whether the panel is handed to the launcher. The panel itself is created in either case.
    bool noticeSet;
    bool shown;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages.
void PrintTo(const NoticeCase& c, std::ostream* out) {
    *out << c.name;
}

// The fixture already derives from the GoogleTest base class, so the parameter comes in through
// WithParamInterface. TestWithParam would add that base a second time.
class GameLauncherHealthNoticeTest : public GameLauncherMaintenanceTest,
                                     public ::testing::WithParamInterface<NoticeCase> {};

// Only the region "CN" shows the notice, for 1.5 s of unscaled time; without a notice nothing changes.
TEST_P(GameLauncherHealthNoticeTest, ShowsTheNoticeOnlyInTheRegionCn) {
    const auto& notice = GetParam();
    // Written after SetUp, so the launcher's own boot still ended without it, while
    // ShowHealthNotice finds it.
    if (notice.buildConfig)
        WriteBuildConfig(*notice.buildConfig);
    auto panel = GameObject::Create("GameNotice");
    if (notice.noticeSet)
        Access().SetGameNotice(panel);
    // Game time stands still; the notice counts on unscaled time.
    platform::engine::Time::SetTimeScale(0);

    Access().ShowHealthNotice();
    // A panel that was handed over is hidden at once when the region does not match:
    // LanguageCnOnly gives false || false. In NoNotice the launcher never got the panel, which
    // stays active as created: false || true.
    EXPECT_EQ(panel->IsActiveSelf(), notice.shown || !notice.noticeSet);
    EXPECT_EQ(Access().healthNoticeFinished(), !notice.shown);

    // 1.4 s, then 1.4 + 0.2 = 1.6 s: the two checks lie on either side of the 1.5 s limit.
    Engine::AdvanceSeconds(1.4);
    EXPECT_EQ(Access().healthNoticeFinished(), !notice.shown);
    Engine::AdvanceSeconds(0.2);
    EXPECT_EQ(panel->IsActiveSelf(), !notice.noticeSet);
    EXPECT_TRUE(Access().healthNoticeFinished());
    EXPECT_TRUE(Lines().empty());
}

// The region is compared with its case, so "cn" does not count, and the language plays no part.
// Without a build configuration the notice is hidden as in a foreign region.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameLauncherHealthNoticeTest,
    ::testing::Values(NoticeCase{"RegionCn", R"({"Region": "CN"})", true, true},
                      NoticeCase{"LanguageCnOnly", R"({"Language": "CN", "Region": "US"})", true, false},
                      NoticeCase{"RegionCaseDiffers", R"({"Region": "cn"})", true, false},
                      NoticeCase{"NoBuildConfig", std::nullopt, true, false},
                      NoticeCase{"NoNotice", R"({"Region": "CN"})", false, false}),
    [](const auto& info) { return info.param.name; });

// The panel is destroyed while its time is still running. The 2 s pass the 1.5 s limit, and the
// finished flag must still be set although there is nothing left to hide.
TEST_F(GameLauncherMaintenanceTest, AHealthNoticeGoneBeforeItsTimeIsLeftAlone) {
    WriteBuildConfig(R"({"Region": "CN"})");
    auto panel = GameObject::Create("GameNotice");
    Access().SetGameNotice(panel);
    Access().ShowHealthNotice();
    platform::engine::EngineObject::Destroy(panel);
    Engine::AdvanceSeconds(2);
    EXPECT_TRUE(Access().healthNoticeFinished());
}

// The JSON breaks off after the colon. The parse error leaves ShowHealthNotice itself, and the
// panel keeps the active state it was created with.
TEST_F(GameLauncherMaintenanceTest, AnUnparseableBuildConfigReachesTheCallerOfTheHealthNotice) {
    WriteBuildConfig("{\"Region\": ");
    auto panel = GameObject::Create("GameNotice");
    Access().SetGameNotice(panel);
    EXPECT_THROW(Access().ShowHealthNotice(), platform::engine::JsonException);
    EXPECT_TRUE(panel->IsActiveSelf());
}

TEST_F(GameLauncherMaintenanceTest, CleaningTheBundleCacheKeepsWhatALoadedCatalogNames) {
    auto cache = DataFolder() / "BundleCache";
    // The cache holds one folder per bundle name and in it one per hash. This pair matches the
    // name and the hash that LoadCatalog writes, so it must survive.
    fs::create_directories(cache / "b.bundle" / std::string(64, 'a'));
    fs::create_directories(cache / "old.bundle" / std::string(64, 'b'));
    LoadCatalog("Catalog_A", 1);
    ClearLog();

    Access().StartClearAddressablesCache();
    // The clean-up is started, not awaited; these frames let it finish.
    Engine::AdvanceSeconds(0.1);
    EXPECT_THAT(Lines(), ElementsAre("I [GameLauncher] 开始清理本地Addressables缓存...",
                                     "I [GameLauncher] 本地Addressables缓存清理完成"));
    EXPECT_TRUE(fs::exists(cache / "b.bundle" / std::string(64, 'a')));
    // The whole folder of the unnamed bundle goes, not just the hash folder in it.
    EXPECT_FALSE(fs::exists(cache / "old.bundle"));
}

TEST_F(GameLauncherMaintenanceTest, AFailedCleanUpIsAnErrorLine) {
    // A file where the cache folder should be.
    fs::create_directories(DataFolder());
    std::ofstream(DataFolder() / "BundleCache") << "";

    Access().StartClearAddressablesCache();
    Engine::AdvanceSeconds(0.1);
    auto lines = Lines();
    // Fatal, because the lines are read by index below.
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "I [GameLauncher] 开始清理本地Addressables缓存...");
    EXPECT_THAT(lines[1],
                StartsWith("E [GameLauncher] 清理本地Addressables缓存失败: cannot clean the bundle cache "));
}

TEST_F(GameLauncherMaintenanceTest, WithoutCatalogsTheDumpIsOneLine) {
    Access().PrintCatalogContent();
    EXPECT_THAT(Lines(), ElementsAre("I [GameLauncher] 当前没有加载任何Catalog"));
}

// At most 50 keys per locator with their locations; a location without a type reads "null".
TEST_F(GameLauncherMaintenanceTest, TheDumpShowsFiftyKeysPerCatalog) {
    // The three sizes cover the limit: well below it, exactly 50, and one above.
    auto small = LoadCatalog("Catalog_A", 2);
    LoadCatalog("Catalog_B", 50);
    LoadCatalog("Catalog_C", 51);
    ClearLog();

    Access().PrintCatalogContent();
    // Both assets of Catalog_A lie in the same bundle and so share one dependency hash. The line
    // built from the first is expected for the second too.
    auto dependencies = "I [GameLauncher]       - Dependencies: " +
                        std::to_string(small->Locate("Catalog_A/0")->front().dependencyHashCode);
    auto lines = Lines();
    std::vector<std::string> expected = {"I [GameLauncher] 当前已加载 3 个ResourceLocator",
                                         "I [GameLauncher] === Locator: Catalog_A ===",
                                         "I [GameLauncher]   资源数量: 2",
                                         "I [GameLauncher]   [1] Key: Catalog_A/0",
                                         "I [GameLauncher]       - PrimaryKey: Catalog_A/0",
                                         "I [GameLauncher]       - ResourceType: TextAsset",
                                         dependencies,
                                         "I [GameLauncher]   [2] Key: Catalog_A/1",
                                         "I [GameLauncher]       - PrimaryKey: Catalog_A/1",
                                         "I [GameLauncher]       - ResourceType: null",
                                         dependencies,
                                         "I [GameLauncher] === Locator: Catalog_B ===",
                                         "I [GameLauncher]   资源数量: 50"};
    // Guards the iterator range below, which would run past the end of a shorter log.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())),
                ElementsAreArray(expected));
    auto count = [&](const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const auto& line) { return line.starts_with(prefix); });
    };
    // Catalog_B and Catalog_C each print a 50th key, and neither prints a 51st. Only Catalog_C has
    // something left over, 51 - 50 = 1, hence a single remainder line.
    EXPECT_EQ(count("I [GameLauncher]   [50] Key: "), 2);
    EXPECT_EQ(count("I [GameLauncher]   [51] Key: "), 0);
    EXPECT_EQ(count("I [GameLauncher]   ... 还有 "), 1);
    auto rest = LinesFrom("I [GameLauncher] === Locator: Catalog_C ===");
    ASSERT_GE(rest.size(), 2u);
    EXPECT_THAT(
        std::vector<std::string>(rest.end() - 2, rest.end()),
        ElementsAre("I [GameLauncher]   ... 还有 1 个资源未显示", "I [GameLauncher] Catalog内容打印完成"));
}

}  // namespace
}  // namespace launcher_test
