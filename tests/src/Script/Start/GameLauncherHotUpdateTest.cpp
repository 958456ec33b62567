// The metadata images, the hot-update assembly and the hand-over, booted against the local content server.

#include "BootFixture.h"

#include "Script.AOT/Event/AOTEventCenter.h"
#include "Script.AOT/Msg/H2AMsg.h"
#include "engine/SceneManager.h"

namespace launcher_test {
namespace {

using platform::engine::Component;
using platform::engine::Engine;
using platform::engine::GameObject;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

std::vector<std::string> RegisteredNames() {
    std::vector<std::string> names;
    for (const auto& image : platform::hotupdate::RuntimeApi::RegisteredMetadataImages())
        names.push_back(image.moduleName);
    return names;
}

class GameLauncherHotUpdateTest : public BootFixture {
protected:
    // A classic boot whose shared-dependency catalog holds `dependency` and whose version data lists
    // `metadata` (absent: no list).
    void Boot(const std::vector<PackedAsset>& dependency, std::optional<std::vector<std::string>> metadata) {
        auto version = VersionData();
        if (metadata)
            version["metadataDllList"] = *metadata;
        else
            version.erase("metadataDllList");
        WriteVersionFiles(false, version);
        PackCatalog("Catalog_Dependency", dependency, false);
        PackCatalog("Catalog_Main", MainAssets(), false);
        LoadFirstScene();
        ASSERT_TRUE(RunUntilBootEnded()) << ::testing::PrintToString(Lines());
    }
    // Runs until the worker has posted `count` lines.
    bool RunUntilRegistered(std::size_t count) {
        return Engine::RunUntil(
            [&] {
                std::size_t posted = 0;
                for (const auto& line : Lines())
                    posted += line.starts_with("I 加载dll，");
                return posted >= count;
            },
            1e6);
    }
};

TEST_F(GameLauncherHotUpdateTest, ACompleteBootHandsOverToTheEntryComponent) {
    WriteBootContent(false);
    LoadFirstScene();
    ASSERT_TRUE(RunUntilBootEnded()) << ::testing::PrintToString(Lines());
    ASSERT_TRUE(RunUntilRegistered(2));

    const auto size = SignedModule().size();
    EXPECT_THAT(LinesFrom("I [GameLauncher] 加载热更DLL: "),
                ::testing::IsSupersetOf(std::vector<std::string>{
                    "I [GameLauncher] 加载热更DLL: HotUpdate.dll",
                    "I [GameLauncher] 热更DLL加载成功，大小: " + std::to_string(size) + " 字节",
                    "I [GameLauncher] 热更程序集加载成功: HotUpdate, Version=2.0.1"}));
    auto handOver = LinesFrom("I [GameLauncher] [耗时] 加载热更DLL: ");
    ASSERT_GE(handOver.size(), 3u);
    EXPECT_THAT(
        std::vector<std::string>(handOver.begin(), handOver.begin() + 3),
        ElementsAre("I [GameLauncher] [耗时] 加载热更DLL: <n>ms", HandOverLine, "I EntryScene.Awake"));
    EXPECT_EQ(GameLauncherTestAccess(Launcher()).hotUpdateAssembly()->FullName(), "HotUpdate, Version=2.0.1");
    EXPECT_THAT(RegisteredNames(), ElementsAre("mscorlib.dll", "System.dll"));

    auto entry = GameObject::Find("Entry");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetScene(), platform::engine::DontDestroyOnLoadScene());
    ASSERT_TRUE(entry->GetComponent<Component>());
    // The subscription is in place: publishing the hot-update code's message reaches a handler.
    EXPECT_NO_THROW(AOT::AOTEventCenter::Publish(AOT::H2AMsg::GameInitSucc));

    // One entry, kept across the next scene load.
    platform::engine::SceneManager::LoadScene(0);
    Engine::AdvanceSeconds(0.1);
    EXPECT_EQ(GameObject::Find("Entry"), entry);
}

// The player asks the launcher how its boot ended.
TEST_F(GameLauncherHotUpdateTest, TheBootStateIsRunningUntilTheHandOver) {
    WriteBootContent(false);
    LoadFirstScene();
    EXPECT_EQ(Launcher().GetBootState(), GameLauncher::BootState::Running);
    ASSERT_TRUE(RunUntilBootEnded()) << ::testing::PrintToString(Lines());

    EXPECT_EQ(Launcher().GetBootState(), GameLauncher::BootState::HandedOver);
    EXPECT_EQ(Launcher().GetBootEndReason(), "");
}

TEST_F(GameLauncherHotUpdateTest, AnEntryObjectWithoutItsComponentFinishesWithoutAnEntry) {
    auto dependency = DependencyAssets();
    dependency.erase(dependency.begin());
    Boot(dependency, std::nullopt);

    EXPECT_EQ(Launcher().GetBootState(), GameLauncher::BootState::FinishedWithoutEntry);
    EXPECT_EQ(Launcher().GetBootEndReason(), "the hot-update assembly has no entry component (EntryScene)");
}

TEST_F(GameLauncherHotUpdateTest, TheErrorThatEndsTheBootIsItsReason) {
    LoadFirstScene();

    EXPECT_EQ(Launcher().GetBootState(), GameLauncher::BootState::EndedEarly);
    EXPECT_EQ(Launcher().GetBootEndReason(), "buildconfig.json 不存在，请确保打包流程正确执行");
}

struct HandOverCase {
    std::string name;
    // The hot-update asset in the shared-dependency catalog; none: not there.
    std::function<std::optional<Bytes>()> image;
    std::vector<std::string> lines;  // from "加载热更DLL: " on, to the first timing line
    bool loaded;                     // the assembly loaded
    bool trustsTestKey = true;       // false: the build's key alone
};

void PrintTo(const HandOverCase& handOver, std::ostream* out) {
    *out << handOver.name;
}

class GameLauncherHandOverTest : public GameLauncherHotUpdateTest,
                                 public ::testing::WithParamInterface<HandOverCase> {};

// Whatever went wrong with the hot-update assembly, stage 6 still runs: both timing lines, "Entry" without
// a component and its error line, and the subscription.
TEST_P(GameLauncherHandOverTest, WithoutAnEntryTypeTheEntryObjectStaysEmpty) {
    const auto& handOver = GetParam();
    if (!handOver.trustsTestKey) {
        platform::hotupdate::AssemblyVerifier::ResetForTests();
        if (platform::hotupdate::AssemblyVerifier::BuiltInPublicKey())
            GTEST_SKIP() << "this build trusts a HOTUPDATE_PUBLIC_KEY";
    }
    auto dependency = DependencyAssets();
    if (auto image = handOver.image())
        dependency[0].bytes = *image;
    else
        dependency.erase(dependency.begin());
    Boot(dependency, std::vector<std::string>{"mscorlib.dll"});

    auto lines = LinesFrom("I [GameLauncher] 加载热更DLL: ");
    auto end = std::find(lines.begin(), lines.end(), "I [GameLauncher] [耗时] 加载热更DLL: <n>ms");
    ASSERT_NE(end, lines.end()) << ::testing::PrintToString(lines);
    std::vector<std::string> expected = {"I [GameLauncher] 加载热更DLL: HotUpdate.dll"};
    expected.insert(expected.end(), handOver.lines.begin(), handOver.lines.end());
    // The metadata images and the main catalog write their own lines meanwhile.
    std::vector<std::string> loadLines;
    std::copy_if(lines.begin(), end, std::back_inserter(loadLines), [](const std::string& line) {
        return line.substr(2).starts_with("[GameLauncher] 热更") ||
               line.substr(2).starts_with("[GameLauncher] 加载热更");
    });
    ASSERT_EQ(loadLines.size(), expected.size()) << ::testing::PrintToString(loadLines);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_THAT(loadLines[i], StartsWith(expected[i]));
    EXPECT_THAT(
        std::vector<std::string>(end, end + 3),
        ElementsAre("I [GameLauncher] [耗时] 加载热更DLL: <n>ms", HandOverLine, "E 找不到热更新脚本类型！"));

    EXPECT_EQ(GameLauncherTestAccess(Launcher()).hotUpdateAssembly().has_value(), handOver.loaded);
    auto entry = GameObject::Find("Entry");
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->GetComponent<Component>());
    EXPECT_FALSE(HasLine("I EntryScene.Awake"));
    EXPECT_NO_THROW(AOT::AOTEventCenter::Publish(AOT::H2AMsg::GameInitSucc));
}

const std::string Failed = "E [GameLauncher] 加载热更程序集失败: AssemblyLoadError(";
const std::string Read = "I [GameLauncher] 热更DLL加载成功，大小: ";

INSTANTIATE_TEST_SUITE_P(
    Cases, GameLauncherHandOverTest,
    ::testing::Values(
        HandOverCase{"Missing",
                     [] { return std::optional<Bytes>(); },
                     {"E [GameLauncher] 加载热更DLL失败: no TextAsset has the key \"HotUpdate.dll\" in the "
                      "loaded catalogs"},
                     false},
        // A zip bomb: refused while the content system reads it, so the load fails instead of taking the
        // memory it claims.
        HandOverCase{"InflatesTooFar",
                     [] { return std::optional<Bytes>(Bytes(16u << 20, 0)); },
                     {"E [GameLauncher] 加载热更DLL失败: cannot load \"HotUpdate.dll\" from bundle "},
                     false},
        HandOverCase{
            "ZeroBytes", [] { return std::optional<Bytes>(Bytes{}); }, {Read + "0 字节", Failed}, false},
        HandOverCase{"NotASharedObject",
                     [] { return std::optional<Bytes>(Signed(ToBytes("MZ not code"))); },
                     {Read, Failed + "NotSharedObject): the image is not an ELF file"},
                     false},
        HandOverCase{"Unsigned",
                     [] { return std::optional<Bytes>(ReadBytes(BOOT_TEST_MODULE)); },
                     {Read, Failed + "BadSignature): "},
                     false},
        HandOverCase{"SignedWithAnotherKey",
                     [] {
                         auto other = platform::hotupdate::GenerateSigningKey();
                         return std::optional<Bytes>(platform::hotupdate::SignImage(
                             ReadBytes(BOOT_TEST_MODULE), other.privateKeyPem));
                     },
                     {Read, Failed + "BadSignature): "},
                     false},
        HandOverCase{"SignedWithTheDemoKeyInABuildWithoutAKey",
                     [] {
                         auto pem = ReadBytes(DEMO_PRIVATE_KEY_FILE);
                         return std::optional<Bytes>(platform::hotupdate::SignImage(
                             ReadBytes(BOOT_TEST_MODULE), std::string(pem.begin(), pem.end())));
                     },
                     {Read, Failed + "NoTrustedKey): no public key is trusted: the build sets no "
                                     "HOTUPDATE_PUBLIC_KEY and none was set at run time"},
                     false,
                     false},
        HandOverCase{"EntryOnlyInANamespace",
                     [] { return std::optional<Bytes>(SignedModule(BOOT_TEST_MODULE_NAMESPACED)); },
                     {Read, "I [GameLauncher] 热更程序集加载成功: HotUpdate, Version=2.0.1"},
                     true},
        HandOverCase{"NoEntry",
                     [] { return std::optional<Bytes>(SignedModule(BOOT_TEST_MODULE_NO_ENTRY)); },
                     {Read, "I [GameLauncher] 热更程序集加载成功: HotUpdate, Version=2.0.1"},
                     true}),
    [](const auto& info) { return info.param.name; });

// All loads start before the first wait; they are awaited, kept and registered in list order.
TEST_F(GameLauncherHotUpdateTest, AFailingMetadataLoadInTheMiddleStopsNothing) {
    auto dependency = DependencyAssets();
    dependency.push_back({"Third.dll", "Third.dll", MetadataImage("Third.dll")});
    Boot(dependency, std::vector<std::string>{"mscorlib.dll", "Missing.dll", "Third.dll"});
    ASSERT_TRUE(RunUntilRegistered(2));

    EXPECT_THAT(
        MetadataLines(),
        ElementsAre("I [GameLauncher] 开始加载元数据dll：mscorlib.dll",
                    "I [GameLauncher] 开始加载元数据dll：Missing.dll",
                    "I [GameLauncher] 开始加载元数据dll：Third.dll", "I 加载到的元数据dll：mscorlib.dll",
                    "E [GameLauncher] 加载资源失败，Missing.dll", "I 加载到的元数据dll：Third.dll",
                    "I 加载dll，mscorlib.dll成功", "I 加载dll，Third.dll成功"));
    EXPECT_THAT(RegisteredNames(), ElementsAre("mscorlib.dll", "Third.dll"));
    EXPECT_TRUE(GameLauncherTestAccess(Launcher()).IsMetadataWorkerStarted());
}

// A registration that fails is reported with the code's name; the next image is still registered.
TEST_F(GameLauncherHotUpdateTest, AFailingRegistrationIsReportedByItsCodesName) {
    auto dependency = DependencyAssets();
    dependency.push_back({"Broken.dll", "Broken.dll", ToBytes("not an image")});
    Boot(dependency, std::vector<std::string>{"Broken.dll", "System.dll"});
    ASSERT_TRUE(RunUntilRegistered(2));

    auto lines = MetadataLines();
    EXPECT_THAT(
        std::vector<std::string>(lines.end() - 2, lines.end()),
        ElementsAre("I 加载dll，Broken.dll失败，error：UNKNOWN_IMAGE_FORMAT", "I 加载dll，System.dll成功"));
    EXPECT_THAT(RegisteredNames(), ElementsAre("System.dll"));
}

// Two assets of one name: the first is kept, the second warned about; the rest goes on.
TEST_F(GameLauncherHotUpdateTest, OfTwoMetadataAssetsWithOneNameTheFirstIsKept) {
    auto dependency = DependencyAssets();
    dependency.push_back({"mscorlib.v2.dll", "mscorlib.dll", MetadataImage("mscorlib.v2")});
    Boot(dependency, std::vector<std::string>{"mscorlib.dll", "mscorlib.v2.dll", "System.dll"});
    ASSERT_TRUE(RunUntilRegistered(2));

    auto lines = MetadataLines();
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 3, lines.end()),
                ElementsAre("I 加载到的元数据dll：mscorlib.dll", "I 加载到的元数据dll：mscorlib.dll",
                            "W [GameLauncher] 元数据dll重名，保留先加载的一份：mscorlib.dll",
                            "I 加载到的元数据dll：System.dll", "I 加载dll，mscorlib.dll成功",
                            "I 加载dll，System.dll成功"));
    EXPECT_THAT(RegisteredNames(), ElementsAre("mscorlib.dll", "System.dll"));
}

TEST_F(GameLauncherHotUpdateTest, EveryMetadataLoadFailingStillStartsTheWorker) {
    Boot(DependencyAssets(), std::vector<std::string>{"Missing.dll", "Gone.dll"});
    Engine::AdvanceSeconds(1);

    EXPECT_THAT(MetadataLines(), ElementsAre("I [GameLauncher] 开始加载元数据dll：Missing.dll",
                                             "I [GameLauncher] 开始加载元数据dll：Gone.dll",
                                             "E [GameLauncher] 加载资源失败，Missing.dll",
                                             "E [GameLauncher] 加载资源失败，Gone.dll"));
    EXPECT_TRUE(GameLauncherTestAccess(Launcher()).IsMetadataWorkerStarted());
    EXPECT_THAT(RegisteredNames(), IsEmpty());
}

// A zero-byte image is an asset like any other: it is loaded and handed to the worker, whose registration
// refuses it with its code.
TEST_F(GameLauncherHotUpdateTest, AZeroByteMetadataImageIsLoadedAndRefusedByTheRegistration) {
    auto dependency = DependencyAssets();
    dependency.push_back({"Empty.dll", "Empty.dll", Bytes{}});
    Boot(dependency, std::vector<std::string>{"Empty.dll", "System.dll"});
    ASSERT_TRUE(RunUntilRegistered(2));

    auto lines = MetadataLines();
    EXPECT_THAT(
        std::vector<std::string>(lines.begin() + 2, lines.end()),
        ElementsAre("I 加载到的元数据dll：Empty.dll", "I 加载到的元数据dll：System.dll",
                    "I 加载dll，Empty.dll失败，error：UNKNOWN_IMAGE_FORMAT", "I 加载dll，System.dll成功"));
    EXPECT_THAT(RegisteredNames(), ElementsAre("System.dll"));
}

class GameLauncherNoMetadataTest : public GameLauncherHotUpdateTest,
                                   public ::testing::WithParamInterface<bool> {};

// No list, or an empty one: one line, no load, the worker stays unstarted; the boot still hands over.
TEST_P(GameLauncherNoMetadataTest, WithoutMetadataImagesTheWorkerNeverStarts) {
    Boot(DependencyAssets(), GetParam() ? std::optional(std::vector<std::string>{}) : std::nullopt);
    Engine::AdvanceSeconds(1);

    auto lines = LinesFrom("I [GameLauncher] 开始加载所有AOT补充元数据程序集");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 3),
                ElementsAre("I [GameLauncher] 开始加载所有AOT补充元数据程序集",
                            "I [GameLauncher] metadataDllList为空或未初始化",
                            "I [GameLauncher] 加载热更DLL: HotUpdate.dll"));
    EXPECT_THAT(MetadataLines(), IsEmpty());
    GameLauncherTestAccess launcher(Launcher());
    EXPECT_TRUE(launcher.HasMetadataWorker());
    EXPECT_FALSE(launcher.IsMetadataWorkerStarted());
    EXPECT_TRUE(HasLine("I EntryScene.Awake"));
}

INSTANTIATE_TEST_SUITE_P(Lists, GameLauncherNoMetadataTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Empty" : "Absent"; });

// The hot-update assembly is read ahead only where the boot goes on to load it: a boot that ends on an
// empty main catalog name never asks for its bundle, nor keeps it.
TEST_F(GameLauncherHotUpdateTest, ABootEndingBeforeTheLoadNeverFetchesTheHotUpdateBundle) {
    auto version = VersionData();
    version["catalogName"] = "";
    WriteVersionFiles(false, version);
    PackCatalog("Catalog_Dependency", DependencyAssets(), false);
    LoadFirstScene();
    ASSERT_TRUE(RunUntilLine("E [GameLauncher] 主要Catalog名称为空，无法继续启动流程"));
    Engine::AdvanceSeconds(1);

    ASSERT_TRUE(HasLine("I [GameLauncher] 共依赖Catalog加载成功: Catalog_Dependency"));
    for (const auto& path : RequestedPaths())
        EXPECT_FALSE(path.ends_with(".bundle")) << path;
    EXPECT_FALSE(HasLine("I [GameLauncher] 加载热更DLL: HotUpdate.dll"));
    EXPECT_FALSE(fs::exists(DataFolder() / "BundleCache") && !fs::is_empty(DataFolder() / "BundleCache"));
}

}  // namespace
}  // namespace launcher_test
