// The content paths and the catalog steps: the path join, the local-store keys, the catalog lines in both
// layouts, and the steps' bad inputs, booted against the local content server.

#include "BootFixture.h"

#include "Script/Start/RemoteConfig.h"

namespace launcher_test {
namespace {

using AOT::LocalSave::LocalStorage;
using platform::engine::Engine;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

struct PathCase {
    std::vector<std::optional<std::string>> parts;
    std::string combined;
};

TEST(GameLauncherPathCombineTest, JoinsLikeThePlatformsFilePathJoin) {
    const std::string root = "http://cdn.test/content";
    const PathCase cases[] = {
        {{root, "Android", "com.fensdk.trelk.a1", "Release", "AARes"},
         "http://cdn.test/content/Android/com.fensdk.trelk.a1/Release/AARes"},
        // A "/" only where the text so far does not end with one.
        {{root + "/", "Android"}, "http://cdn.test/content/Android"},
        {{"a//", "b/", "c"}, "a//b/c"},
        // A backslash is an ordinary character.
        {{root + "\\", "Android"}, "http://cdn.test/content\\/Android"},
        {{"a", "\\b\\"}, "a/\\b\\"},
        // Empty parts are skipped, at the start too.
        {{"", "Android", "", "AARes"}, "Android/AARes"},
        {{"base", ""}, "base"},
        {{}, ""},
        {{"", ""}, ""},
        // A rooted part starts again.
        {{"base", "/ver12"}, "/ver12"},
        {{"base", "/", "x"}, "/x"},
        {{"a", "/b", "c"}, "/b/c"},
        // Nothing is trimmed.
        {{" a ", " b"}, " a / b"},
        {{"ver 1/x/", "y/"}, "ver 1/x/y/"},
    };
    for (const auto& pathCase : cases)
        EXPECT_EQ(GameLauncherTestAccess::PathCombine(pathCase.parts), pathCase.combined)
            << ::testing::PrintToString(pathCase.parts);
}

TEST(GameLauncherPathCombineTest, AnAbsentPartOrANulFailsTheJoin) {
    const std::vector<std::optional<std::string>> failing[] = {
        {std::nullopt},
        {"a", std::nullopt, "b"},
        // Checked before anything is joined: a rooted part after it changes nothing.
        {std::string("a\0b", 3), "/c"},
        {"a", std::string(1, '\0')},
    };
    for (const auto& parts : failing)
        EXPECT_THROW(GameLauncherTestAccess::PathCombine(parts), std::invalid_argument)
            << ::testing::PrintToString(parts);
}

// True when `expected` appears in `lines` in this order, other lines between them allowed.
bool IsSubsequence(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    auto line = lines.begin();
    for (const auto& wanted : expected) {
        line = std::find(line, lines.end(), wanted);
        if (line == lines.end())
            return false;
        ++line;
    }
    return true;
}

class GameLauncherContentTest : public BootFixture {
protected:
    std::string LocalCatalog(const std::string& name, const std::string& extension) const {
        return (DataFolder() / "AddressablesCatalog" / name / (name + extension)).string();
    }
    // The catalog cache's lines for a catalog that it finds neither cached nor failing.
    std::vector<std::string> ColdCacheLines(const std::string& prefix, const std::string& name,
                                            const std::string& hash) const {
        const std::string p = "I " + prefix + " ";
        return {p + "开始加载 Catalog: " + name,
                p + "远程路径: " + CatalogUrl(name) + ".json",
                p + "本地路径: " + LocalCatalog(name, ".json"),
                p + "远程 hash: " + hash,
                p + "本地 hash 文件不存在",
                p + "无本地 hash，跳过本地加载",
                p + "从远程加载 catalog",
                p + "远程 catalog 加载成功",
                p + "远程 catalog 下载完成，准备保存到本地",
                p + "catalog 和 hash 已同步保存到本地: " + LocalCatalog(name, ".json")};
    }
    static bool IsDurable(const std::string& key, const std::string& value) {
        platform::engine::PlayerPrefs::ResetForTests();
        return LocalStorage::GetString(key, "<none>") == value;
    }
};

class GameLauncherLayoutTest : public GameLauncherContentTest, public ::testing::WithParamInterface<bool> {
protected:
    bool Flat() const { return GetParam(); }
};

// Every key of the start-up layer after a complete boot, saved; the remote path in RemoteConfig.
TEST_P(GameLauncherLayoutTest, ABootWritesEveryKeyOfTheKeyTable) {
    WriteVersionFiles(Flat(), [&] {
        auto version = VersionData();
        version["dlcCatalogNameList"] = {"Catalog_Dlc1", "Catalog_Dlc2"};
        return version;
    }());
    PackCatalog("Catalog_Dependency", DependencyAssets(), Flat());
    PackCatalog("Catalog_Main", MainAssets(), Flat());
    LoadFirstScene();
    ASSERT_TRUE(RunUntilBootEnded()) << ::testing::PrintToString(Lines());

    const std::string remotePath = ContentBase() + "/ver12";
    EXPECT_EQ(QelConfig::RemoteConfig::Path, remotePath);
    platform::engine::PlayerPrefs::ResetForTests();
    EXPECT_EQ(LocalStorage::GetString("RemoteVersionLink", "<none>"), "ver12");
    EXPECT_EQ(LocalStorage::GetString("DlcCatalogNameList", "<none>"), "Catalog_Dlc1;Catalog_Dlc2");
    EXPECT_EQ(LocalStorage::GetString("AddressablesRemotePath", "<none>"), remotePath);
    EXPECT_EQ(LocalStorage::GetString("AddressablesBasePath", "<none>"), ContentBase());
    EXPECT_EQ(LocalStorage::GetString("CDNRootPath", "<none>"), ContentRoot());
    EXPECT_EQ(LocalStorage::GetInt("CatalogLoaded_Catalog_Main", 99), 1);
    // The hot-update bundle came from where the layout puts the bundles.
    EXPECT_EQ(Server().RequestCount(ContentBasePath() + (Flat() ? "/bundles" : "/ver12") +
                                    "/Catalog_Dependency_0.bundle"),
              1u);
}

// The content steps line by line, up to the start of the metadata images; the main catalog's outcome after.
TEST_P(GameLauncherLayoutTest, TheCatalogStepsRunInOrder) {
    WriteVersionFiles(Flat(), VersionData());
    auto dependencyHash = PackCatalog("Catalog_Dependency", DependencyAssets(), Flat());
    auto mainHash = PackCatalog("Catalog_Main", MainAssets(), Flat());
    LoadFirstScene();
    ASSERT_TRUE(RunUntilBootEnded()) << ::testing::PrintToString(Lines());

    std::vector<std::string> expected = {
        "I [GameLauncher] Addressables加载路径：" + ContentBase() + "/ver12",
        "I [GameLauncher] 初始化Addressables...",
        "I [GameLauncher] [耗时] Addressables初始化: <n>ms",
        std::string("I [BuiltinBundleRedirect] 扁平化Bundle优化: ") + (Flat() ? "True" : "False"),
        "I [BuiltinBundleRedirect] 未发现 builtin_bundles.json，全部走 CDN",
        "I [GameLauncher] 已注册 InternalIdTransformFunc：内置资源走本地，其余走 CDN",
        (Flat() ? "I [GameLauncher] 扁平化包：从远程加载共享依赖Catalog: "
                : "I [GameLauncher] 从CDN加载共享依赖Catalog: ") +
            CatalogUrl("Catalog_Dependency"),
    };
    auto cache =
        ColdCacheLines(Flat() ? "[CatalogLoader]" : "[GameLauncher]", "Catalog_Dependency", dependencyHash);
    expected.insert(expected.end(), cache.begin(), cache.end());
    auto main = ColdCacheLines("[GameLauncher]", "Catalog_Main", mainHash);
    expected.insert(expected.end(),
                    {Flat() ? "I [GameLauncher] 共享依赖Catalog加载成功: Catalog_Dependency"
                            : "I [GameLauncher] 共依赖Catalog加载成功: Catalog_Dependency",
                     "I [GameLauncher] [耗时] 加载共享依赖Catalog: <n>ms",
                     "I [GameLauncher] 开始异步加载主要Catalog: Catalog_Main", main[0], main[1], main[2],
                     "I [GameLauncher] 已发起主要Catalog加载请求: " + CatalogUrl("Catalog_Main"),
                     "I [GameLauncher] 开始加载所有AOT补充元数据程序集"});
    auto lines = LinesFrom("I [GameLauncher] Addressables加载路径：");
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())),
                ElementsAreArray(expected));

    // The main catalog goes on beside the metadata images and the hot-update assembly; its outcome line
    // comes before its timing line.
    std::vector<std::string> outcome(main.begin() + 3, main.end());
    outcome.insert(outcome.end(), {"I [GameLauncher] 主要Catalog加载成功: Catalog_Main",
                                   "I [GameLauncher] [耗时] 异步加载主要Catalog(Catalog_Main): <n>ms"});
    EXPECT_TRUE(IsSubsequence(lines, outcome)) << ::testing::PrintToString(lines);
}

// A shared-dependency catalog that fails never stops the boot: the flat layout reports it as two errors,
// the classic layout as one info line; then the timing line and the main catalog.
TEST_P(GameLauncherLayoutTest, AFailingSharedDependencyCatalogDoesNotStopTheBoot) {
    WriteVersionFiles(Flat(), VersionData());
    PackCatalog("Catalog_Main", MainAssets(), Flat());
    LoadFirstScene();
    ASSERT_TRUE(RunUntilBootEnded()) << ::testing::PrintToString(Lines());

    // The lines after the cache's own error line, up to the main catalog.
    auto lines = LinesFrom("E " + std::string(Flat() ? "[CatalogLoader]" : "[GameLauncher]") +
                           " 远程 catalog 加载失败: ");
    const std::string failure = "cannot download catalog " + CatalogUrl("Catalog_Dependency") + ".json: ";
    ASSERT_GE(lines.size(), 5u);
    std::vector<std::string> after(lines.begin() + 1, lines.begin() + (Flat() ? 5 : 4));
    if (Flat()) {
        EXPECT_THAT(
            after, ElementsAre(
                       StartsWith("E [GameLauncher] 共享依赖Catalog加载失败: Catalog_Dependency, " + failure),
                       "E [GameLauncher] 共享依赖Catalog加载失败，游戏可能无法正常运行",
                       "I [GameLauncher] [耗时] 加载共享依赖Catalog: <n>ms",
                       "I [GameLauncher] 开始异步加载主要Catalog: Catalog_Main"));
    } else {
        EXPECT_THAT(after, ElementsAre(StartsWith("I [GameLauncher] 共享依赖Catalog不存在或加载失败，跳过: " +
                                                  failure),
                                       "I [GameLauncher] [耗时] 加载共享依赖Catalog: <n>ms",
                                       "I [GameLauncher] 开始异步加载主要Catalog: Catalog_Main"));
    }
    EXPECT_EQ(LocalStorage::GetInt("CatalogLoaded_Catalog_Main", 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, GameLauncherLayoutTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Flat" : "Classic"; });

TEST_F(GameLauncherContentTest, WithoutASharedDependencyCatalogTheStepIsOneLine) {
    auto version = VersionData();
    version["hasCatalogDependency"] = false;
    WriteVersionFiles(false, version);
    PackCatalog("Catalog_Main", MainAssets(), false);
    LoadFirstScene();
    ASSERT_TRUE(RunUntilBootEnded()) << ::testing::PrintToString(Lines());

    auto lines = LinesFrom("I [GameLauncher] 已注册 InternalIdTransformFunc");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.begin() + 3),
                ElementsAre("I [GameLauncher] 版本配置未包含共享依赖Catalog，跳过加载: Catalog_Dependency",
                            "I [GameLauncher] 开始异步加载主要Catalog: Catalog_Main"));
    EXPECT_FALSE(HasLine("I [GameLauncher] [耗时] 加载共享依赖Catalog: <n>ms"));
    EXPECT_EQ(Server().RequestCount(CatalogPath("Catalog_Dependency") + ".hash"), 0u);
}

// The main catalog's key: 0 when its load starts, saved; -1 when it fails, saved, after the error line.
TEST_F(GameLauncherContentTest, AFailingMainCatalogWritesMinusOne) {
    WriteVersionFiles(false, VersionData());
    PackCatalog("Catalog_Dependency", DependencyAssets(), false);
    // Held until the 0 is seen: the catalog's request may start, and be answered, before its load does.
    const std::string mainCatalog = CatalogPath("Catalog_Main") + ".json";
    Server().SetFault(mainCatalog, tools::Fault::Stall());
    LoadFirstScene();
    ASSERT_TRUE(RunUntilLine("I [GameLauncher] 已发起主要Catalog加载请求: " + CatalogUrl("Catalog_Main")));
    platform::engine::PlayerPrefs::ResetForTests();
    EXPECT_EQ(LocalStorage::GetInt("CatalogLoaded_Catalog_Main", 99), 0);
    Server().ClearFault(mainCatalog);

    ASSERT_TRUE(RunUntilBootEnded()) << ::testing::PrintToString(Lines());
    auto lines = LinesFrom("E [GameLauncher] 主要Catalog加载失败: ");
    ASSERT_GE(lines.size(), 1u);
    EXPECT_THAT(
        lines[0],
        StartsWith("E [GameLauncher] 主要Catalog加载失败: Catalog_Main, 异常: cannot download catalog " +
                   CatalogUrl("Catalog_Main") + ".json: "));
    EXPECT_TRUE(HasLine("I [GameLauncher] [耗时] 异步加载主要Catalog(Catalog_Main): <n>ms"));
    platform::engine::PlayerPrefs::ResetForTests();
    EXPECT_EQ(LocalStorage::GetInt("CatalogLoaded_Catalog_Main", 99), -1);
    // The boot went on: the hand-over came from the shared-dependency catalog.
    EXPECT_TRUE(HasLine("I EntryScene.Awake"));
}

// An empty or absent main catalog name ends the boot in stage 5: no key, no metadata, no hand-over.
TEST_F(GameLauncherContentTest, AnEmptyMainCatalogNameEndsTheBoot) {
    for (bool absent : {false, true}) {
        SCOPED_TRACE(absent ? "absent" : "empty");
        auto version = VersionData();
        version["hasCatalogDependency"] = false;
        if (absent)
            version.erase("catalogName");
        else
            version["catalogName"] = "";
        WriteVersionFiles(false, version);
        ClearLog();
        LoadFirstScene();
        ASSERT_TRUE(RunUntilLine("E [GameLauncher] 主要Catalog名称为空，无法继续启动流程"));
        Engine::AdvanceSeconds(1);

        EXPECT_EQ(LastLine(), "E [GameLauncher] 主要Catalog名称为空，无法继续启动流程");
        EXPECT_THAT(LinesFrom("I [GameLauncher] 开始异步加载主要Catalog: "),
                    ElementsAre("I [GameLauncher] 开始异步加载主要Catalog: ",
                                "E [GameLauncher] 主要Catalog名称为空，无法继续启动流程"));
        EXPECT_FALSE(LocalStorage::HasKey("CatalogLoaded_"));
        EXPECT_FALSE(platform::engine::GameObject::Find("Entry"));
    }
}

// A content system whose initialisation fails still gets the router installed; the boot goes on.
TEST_F(GameLauncherContentTest, AFailedContentSystemInitialisationGoesUnnoticed) {
    WriteBootContent(false);
    // The bundle cache folder cannot be made where a file is.
    fs::create_directories(DataFolder());
    std::ofstream(DataFolder() / "BundleCache") << "";
    LoadFirstScene();
    ASSERT_TRUE(RunUntilLine("I [GameLauncher] [耗时] 加载共享依赖Catalog: <n>ms"))
        << ::testing::PrintToString(Lines());

    auto lines = LinesFrom("I [GameLauncher] 初始化Addressables...");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1], "I [GameLauncher] [耗时] Addressables初始化: <n>ms");
    EXPECT_EQ(lines[4], "I [GameLauncher] 已注册 InternalIdTransformFunc：内置资源走本地，其余走 CDN");
    EXPECT_TRUE(HasLine("I [GameLauncher] 共依赖Catalog加载成功: Catalog_Dependency"));
}

// A version folder that begins with "/" is the whole remote path; the catalogs still load from the content
// base, where the URL join puts them.
TEST_F(GameLauncherContentTest, AVersionFolderBeginningWithASlashIsTheWholeRemotePath) {
    WriteVersionFiles(false, VersionData(), "/ver12");
    PackCatalog("Catalog_Dependency", DependencyAssets(), false);
    PackCatalog("Catalog_Main", MainAssets(), false);
    LoadFirstScene();
    ASSERT_TRUE(RunUntilBootEnded()) << ::testing::PrintToString(Lines());

    EXPECT_TRUE(HasLine("I [GameLauncher] Addressables加载路径：/ver12"));
    EXPECT_EQ(QelConfig::RemoteConfig::Path, "/ver12");
    EXPECT_TRUE(IsDurable("AddressablesRemotePath", "/ver12"));
    EXPECT_TRUE(IsDurable("RemoteVersionLink", "/ver12"));
    EXPECT_TRUE(HasLine("I [GameLauncher] 已发起主要Catalog加载请求: " + CatalogUrl("Catalog_Main")));
    EXPECT_EQ(LocalStorage::GetInt("CatalogLoaded_Catalog_Main", 0), 1);
}

// An empty content root is skipped by the path join: the content base begins with the platform segment.
TEST_F(GameLauncherContentTest, AnEmptyContentRootIsSkipped) {
    auto version = VersionData();
    version["remotePath"] = "";
    version["hasCatalogDependency"] = false;
    version["catalogName"] = "";
    WriteVersionFiles(false, version);
    LoadFirstScene();
    ASSERT_TRUE(RunUntilLine("E [GameLauncher] 主要Catalog名称为空，无法继续启动流程"));

    EXPECT_TRUE(
        HasLine("I [GameLauncher] Addressables加载路径：Android/com.fensdk.trelk.a1/Release/AARes/ver12"));
    EXPECT_TRUE(IsDurable("AddressablesBasePath", "Android/com.fensdk.trelk.a1/Release/AARes"));
    EXPECT_TRUE(IsDurable("CDNRootPath", ""));
}

struct RefusedRootCase {
    std::string name;
    bool flat;
    std::string root;
};

void PrintTo(const RefusedRootCase& root, std::ostream* out) {
    *out << root.name;
}

class GameLauncherRefusedRootTest : public GameLauncherContentTest,
                                    public ::testing::WithParamInterface<RefusedRootCase> {};

// The server names the content root, so it may name an http(s) address only: a local one ends the boot as a
// missing root does, with one error line, before any content path is stored or any local file read.
TEST_P(GameLauncherRefusedRootTest, AContentRootThatIsNoWebAddressEndsTheBoot) {
    auto version = VersionData();
    version["remotePath"] = GetParam().root;
    WriteVersionFiles(GetParam().flat, version);
    const std::string refused =
        "E [GameLauncher] 远程资源根地址不是 http 或 https 地址，无法继续启动流程: " + GetParam().root;
    LoadFirstScene();
    ASSERT_TRUE(RunUntilLine(refused)) << ::testing::PrintToString(Lines());
    Engine::AdvanceSeconds(1);

    EXPECT_THAT(LinesFrom("I [GameLauncher] Bugly 已被远程配置关闭，跳过初始化"),
                ElementsAre("I [GameLauncher] Bugly 已被远程配置关闭，跳过初始化", refused));
    EXPECT_FALSE(LocalStorage::HasKey("AddressablesBasePath"));
    EXPECT_EQ(QelConfig::RemoteConfig::Path, "xxx");
}

INSTANTIATE_TEST_SUITE_P(Roots, GameLauncherRefusedRootTest,
                         ::testing::Values(RefusedRootCase{"FileAddress", false, "file:///etc"},
                                           RefusedRootCase{"FileAddressFlat", true, "file:///etc"},
                                           RefusedRootCase{"AbsolutePath", false, "/etc"},
                                           RefusedRootCase{"RelativePath", true, "data"},
                                           RefusedRootCase{"OtherScheme", false, "ftp://127.0.0.1/content"}),
                         [](const auto& info) { return info.param.name; });

// A content root that the path join refuses ends the boot with the error; no path is stored.
TEST_F(GameLauncherContentTest, AContentRootThatCannotBeJoinedEndsTheBoot) {
    auto version = VersionData();
    version["remotePath"] = std::string("http://cdn\0.test", 16);
    WriteVersionFiles(false, version);
    LoadFirstScene();
    ASSERT_TRUE(RunUntilLine("E path join: part 1 holds a NUL character"));
    Engine::AdvanceSeconds(1);

    EXPECT_EQ(LastLine(), "E path join: part 1 holds a NUL character");
    EXPECT_FALSE(LocalStorage::HasKey("AddressablesBasePath"));
    EXPECT_EQ(QelConfig::RemoteConfig::Path, "xxx");
}

}  // namespace
}  // namespace launcher_test
