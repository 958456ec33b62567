// The launcher's creation, boot stages, reporter rule and crash-report step, booted from the first scene
// against a local content server.

#include "LauncherFixture.h"

#include "Script.AOT/LocalSave/LocalStorage.h"

namespace launcher_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Adjacent raw literals join into one line without breaks, which matters because the classic boot
// is expected to log this text whole after 版本文件内容：. The two names in dlcCatalogNameList are
// expected in the store as one string, "Catalog_Dlc1;Catalog_Dlc2".
constexpr const char* VersionText =
    R"({"remotePath": "http://127.0.0.1:1/content", "version": "1.0.12", "dllAddress": "HotUpdate.dll",)"
    R"( "catalogName": "Catalog_Main", "hasCatalogDependency": true,)"
    R"( "dlcCatalogNameList": ["Catalog_Dlc1", "Catalog_Dlc2"], "metadataDllList": ["mscorlib.dll"]})";

// The flat layout's single file carries the folder name, the version data and the switches. Its
// remotePath, catalogName and catalog list equal those of VersionText, so one set of assertions on
// the launcher's fields and the saved keys holds for both layouts; change the two texts together.
constexpr const char* FlatText =
    R"({"remoteVersionLink": "ver12", "version": {"remotePath": "http://127.0.0.1:1/content",)"
    R"( "catalogName": "Catalog_Main", "dlcCatalogNameList": ["Catalog_Dlc1", "Catalog_Dlc2"]},)"
    R"( "config": {"enableBugly": true}})";

constexpr const char* BuglyText =
    R"({"IOSAppId": "ios-id", "IOSAppKey": "FAKE-IOS-KEY", "AndroidAppId": "android-id",)"
    R"( "AndroidAppKey": "FAKE-ANDROID-KEY-1234", "EnablePlugins": []})";

// flat picks the build configuration and the form of the pointer file; grayTest picks the folder
// the pointer is read from and whether the marker is written. name becomes the suffix of the
// generated test, so it must be unique and free of spaces and punctuation.
struct BootCase {
    std::string name;
    bool flat;
    bool grayTest;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// BootCase. Without it a failure would print the struct as raw bytes instead of the case name.
void PrintTo(const BootCase& c, std::ostream* out) {
    *out << c.name;
}

class GameLauncherBootTest : public LauncherFixture, public ::testing::WithParamInterface<BootCase> {};

// Both layouts, gray test on and off: the stages in order (1, 2, 3 or 1, 3) up to the content steps, the
// addresses, the requests, and the version keys, saved.
TEST_P(GameLauncherBootTest, BootsThroughTheVersionFilesToTheContentSteps) {
    const auto& boot = GetParam();
    WriteBuildConfig(boot.flat ? R"({"UseFlatBundle": true})" : R"({"UseFlatBundle": false})");
    WriteBuglyConfig(BuglyText);
    // The gray-test tree names the folder; the normal tree's pointer would name another.
    std::string pointerPath = boot.grayTest ? "/zub/GrayTest/com.fensdk.trelk.a1/baseVersion1.0.0.txt"
                                            : std::string(Tree) + "/baseVersion1.0.0.txt";
    // The order of this write and the next matters. In a normal run both go to the same path, and
    // the second replaces "other" with the real content. In a gray-test run the paths differ, so
    // "other" stays behind as a decoy: a launcher that read the normal tree would go looking for a
    // folder of that name.
    WriteServed(std::string(Tree) + "/baseVersion1.0.0.txt",
                boot.flat ? R"({"remoteVersionLink": "other"})" : "other");
    WriteServed(pointerPath, boot.flat ? FlatText : "ver12\n");
    WriteServed(std::string(Tree) + "/ver12/version.txt", VersionText);
    WriteServed(std::string(Tree) + "/ver12/config.txt", R"({"enableBugly": true})");
    if (boot.grayTest)
        WriteGrayTestMarker();

    LoadFirstScene();
    ASSERT_TRUE(RunUntilLine(HandOverLine)) << ::testing::PrintToString(Lines());
    platform::engine::Engine::AdvanceSeconds(1);

    std::vector<std::string> expected = {"I [GameLauncher] 开始游戏启动流程"};
    if (boot.grayTest) {
        // The first scene sets the reporter and the QA object; gray-test mode switches them on.
        expected.insert(expected.end(), {"I [GameLauncher] 检测到 grayTest 文件，开启灰度测试",
                                         "I [GameLauncher] 已激活Reporter", "I [GameLauncher] 已激活QAPoco",
                                         "I 【灰度测试包】"});
    }
    // The lines are compared with changing numbers replaced: <t> for the query value and <n> for
    // measured milliseconds. Of the three addresses only the pointer's carries the query, and
    // RequestedPaths is compared with plain paths, without it.
    std::string pointerUrl = BaseUrl() + pointerPath + "?t=<t>";
    if (boot.flat) {
        expected.insert(expected.end(), {
                                            "I [GameLauncher] 扁平化Bundle优化: True",
                                            "I [GameLauncher] 获取新版版本文件：" + pointerUrl,
                                            "I [GameLauncher] 新版版本文件解析成功：ver12",
                                            "I [GameLauncher] [耗时] 获取新版版本文件: <n>ms",
                                        });
    } else {
        // Three fetches, one after the other: the trimmed pointer text ver12 forms the folder in
        // the next two addresses. The first timing line comes after version.txt, not after the
        // pointer, and the second after the switches.
        expected.insert(expected.end(),
                        {
                            "I [GameLauncher] 扁平化Bundle优化: False",
                            "I [GameLauncher] 获取底层版本指向文件：" + pointerUrl,
                            "I [GameLauncher] 远程当前指向的版本：ver12",
                            "I [GameLauncher] 获取远程配置文件：" + TreeUrl() + "/ver12/version.txt",
                            std::string("I [GameLauncher] 版本文件内容：") + VersionText,
                            "I [GameLauncher] [耗时] 获取版本配置: <n>ms",
                            "I [GameLauncher] 获取远程开关配置文件：" + TreeUrl() + "/ver12/config.txt",
                            "I [GameLauncher] 远程开关配置加载成功: enableBugly=True",
                            "I [GameLauncher] [耗时] 获取远程开关配置: <n>ms",
                        });
    }
    expected.insert(expected.end(), {"I [GameLauncher] bugly初始化成功 (Android)", ContentPathLine()});
    EXPECT_THAT(LinesThrough(ContentPathLine()), ElementsAreArray(expected));

    if (boot.flat)
        EXPECT_THAT(RequestedPaths(), ElementsAre(pointerPath));
    else
        EXPECT_THAT(RequestedPaths(), ElementsAre(pointerPath, std::string(Tree) + "/ver12/version.txt",
                                                  std::string(Tree) + "/ver12/config.txt"));

    // Find returns nothing for an inactive object, so this tests whether Reporter was switched on,
    // not whether the scene has it.
    EXPECT_EQ(static_cast<bool>(platform::engine::GameObject::Find("Reporter")), boot.grayTest);
    GameLauncherTestAccess launcher(Launcher());
    EXPECT_EQ(launcher.useFlatBundleOptimization(), boot.flat);
    EXPECT_EQ(launcher.remoteVersionLink(), "ver12");
    EXPECT_EQ(launcher.remotePath(), "http://127.0.0.1:1/content");
    EXPECT_EQ(launcher.catalogName(), "Catalog_Main");
    EXPECT_TRUE(platform::crashreport::CrashReport::IsCaptureEnabled());
    EXPECT_EQ(platform::crashreport::CrashReport::AppId(), "android-id");

    // Durable: the store reopened without a save of its own still holds both keys.
    platform::engine::PlayerPrefs::ResetForTests();
    EXPECT_EQ(AOT::LocalSave::LocalStorage::GetString("RemoteVersionLink", "<none>"), "ver12");
    EXPECT_EQ(AOT::LocalSave::LocalStorage::GetString("DlcCatalogNameList", "<none>"),
              "Catalog_Dlc1;Catalog_Dlc2");
}

INSTANTIATE_TEST_SUITE_P(Layouts, GameLauncherBootTest,
                         ::testing::Values(BootCase{"Classic", false, false},
                                           BootCase{"ClassicGrayTest", false, true},
                                           BootCase{"Flat", true, false},
                                           BootCase{"FlatGrayTest", true, true}),
                         [](const auto& info) { return info.param.name; });

class GameLauncherTest : public LauncherFixture {
protected:
    void WriteClassicContent(std::string_view config = R"({"enableBugly": true})") {
        WriteClassicTree("ver12", "ver12", VersionText, config);
    }
    // Boots and runs until `lastLine`, then a little longer to see that nothing follows.
    void BootUntil(const std::string& lastLine) {
        LoadFirstScene();
        ASSERT_TRUE(RunUntilLine(lastLine)) << ::testing::PrintToString(Lines());
        platform::engine::Engine::AdvanceSeconds(1);
    }
};

TEST_F(GameLauncherTest, CreationKeepsTheLauncherAcrossSceneLoads) {
    WriteBuildConfig("{}");
    WriteBuglyConfig(BuglyText);
    WriteClassicContent();
    BootUntil(HandOverLine);

    auto launcher = platform::engine::GameObject::Find("GameLauncher");
    EXPECT_EQ(launcher->GetScene(), platform::engine::DontDestroyOnLoadScene());
    EXPECT_EQ(platform::engine::GameObject::Find("Reporter"), nullptr);  // still off
}

// Loading the first scene again starts a second launcher with a complete second boot; the first remains.
TEST_F(GameLauncherTest, LoadingTheFirstSceneAgainBootsASecondLauncher) {
    WriteBuildConfig("{}");
    WriteBuglyConfig(BuglyText);
    WriteClassicContent();
    BootUntil(HandOverLine);
    auto first = platform::engine::GameObject::Find("GameLauncher");
    // Without this the first boot's hand-over line would still be in the log, and the wait below
    // would end at once, before the second boot had run.
    ClearLog();

    LoadFirstScene();
    ASSERT_TRUE(RunUntilLine(HandOverLine));
    EXPECT_TRUE(first);
    EXPECT_EQ(Lines().front(), "I [GameLauncher] 开始游戏启动流程");
    // The server counts over both boots, so 2 means one request per boot. By the second boot the
    // store already names ver12, so its switches are asked for early; the stage then uses that
    // answer and adds no third request.
    EXPECT_EQ(Server().RequestCount(std::string(Tree) + "/ver12/config.txt"), 2u);
}

// One row of the rule that decides at creation whether the diagnostic objects are switched on.
// buildConfig without a value means the file is not written. activationLines are the lines
// expected directly after the start line, and the two flags say which objects must be findable
// afterwards.
struct ReporterCase {
    std::string name;
    std::string scene;  // the objects given to the launcher
    std::optional<std::string> buildConfig;
    bool grayTest;
    std::vector<std::string> activationLines;
    bool reporterOn;
    bool qaPocoOn;
};

void PrintTo(const ReporterCase& c, std::ostream* out) {
    *out << c.name;
}

class GameLauncherReporterTest : public LauncherFixture,
                                 public ::testing::WithParamInterface<ReporterCase> {};

// Builds a first scene in which both objects exist but are inactive; fields decides which of them
// the launcher refers to, through "$ref" values that must match the ids here. With empty fields
// the objects are still in the scene, but the launcher has no reference to them.
std::string SceneWith(const std::string& fields) {
    return R"({"objects": [
        {"name": "GameLauncher", "components": [{"type": "GameLauncher", "fields": {)" +
           fields + R"(}}]},
        {"name": "Reporter", "id": "reporter", "active": false},
        {"name": "QAPoco", "id": "qaPoco", "active": false}]})";
}

TEST_P(GameLauncherReporterTest, SwitchesOnTheDiagnosticObjectsForTestBuildsAndGrayTests) {
    const auto& reporterCase = GetParam();
    WriteResource("scenes/Launch.json", reporterCase.scene);
    if (reporterCase.buildConfig)
        WriteBuildConfig(*reporterCase.buildConfig);
    if (reporterCase.grayTest)
        WriteGrayTestMarker();

    LoadFirstScene();

    auto lines = Lines();
    // Takes the start line plus as many lines as the case expects, so two activation lines give
    // three. The min keeps the range inside a log that came out shorter; the comparison then fails
    // instead of reading past the end.
    std::vector<std::string> creation(
        lines.begin(),
        lines.begin() + std::min<std::size_t>(lines.size(), 1 + reporterCase.activationLines.size()));
    std::vector<std::string> expected = {"I [GameLauncher] 开始游戏启动流程"};
    expected.insert(expected.end(), reporterCase.activationLines.begin(), reporterCase.activationLines.end());
    EXPECT_THAT(creation, ElementsAreArray(expected));
    EXPECT_EQ(static_cast<bool>(platform::engine::GameObject::Find("Reporter")), reporterCase.reporterOn);
    EXPECT_EQ(static_cast<bool>(platform::engine::GameObject::Find("QAPoco")), reporterCase.qaPocoOn);
}

const std::string BothObjects = R"("reporter": {"$ref": "reporter"}, "qaPoco": {"$ref": "qaPoco"})";
const std::string ReporterOnly = R"("reporter": {"$ref": "reporter"})";
const std::string NoObjects = "";

// NoBuildConfig writes the gray-test marker and still expects both objects off, so without a build
// configuration the marker changes nothing. In TestBuildWithoutQaPoco the object is in the scene
// but the launcher holds no reference to it, so it stays inactive.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameLauncherReporterTest,
    ::testing::Values(
        ReporterCase{"TestBuild",
                     SceneWith(BothObjects),
                     R"({"Test": true})",
                     false,
                     {"I [GameLauncher] 已激活Reporter", "I [GameLauncher] 已激活QAPoco"},
                     true,
                     true},
        ReporterCase{"TestBuildWithoutQaPoco",
                     SceneWith(ReporterOnly),
                     R"({"Test": true})",
                     false,
                     {"I [GameLauncher] 已激活Reporter"},
                     true,
                     false},
        ReporterCase{"ReleaseBuild", SceneWith(BothObjects), R"({"Test": false})", false, {}, false, false},
        // The gray-test flag is asked only for a build that is not a test build; its first query logs.
        ReporterCase{"GrayTest",
                     SceneWith(BothObjects),
                     R"({"Test": false})",
                     true,
                     {"I [GameLauncher] 检测到 grayTest 文件，开启灰度测试",
                      "I [GameLauncher] 已激活Reporter", "I [GameLauncher] 已激活QAPoco"},
                     true,
                     true},
        ReporterCase{"NoBuildConfig", SceneWith(BothObjects), std::nullopt, true, {}, false, false},
        ReporterCase{"NoReporter", SceneWith(NoObjects), R"({"Test": true})", false, {}, false, false}),
    [](const auto& info) { return info.param.name; });

// A broken build configuration matters at creation only with a reporter set: creation stops inside the rule.
TEST_F(GameLauncherTest, UnparseableBuildConfigWithAReporterStopsCreation) {
    WriteResource("scenes/Launch.json", SceneWith(BothObjects));
    WriteBuildConfig("{\"Test\": tru");
    LoadFirstScene();
    platform::engine::Engine::AdvanceSeconds(1);

    auto lines = Lines();
    // Exactly two lines means that stage 1 was not reached: it would have reported the file with
    // its own prefix, 解析 buildconfig.json 失败, as the build configuration cases below expect. Here
    // the parser's bare text is logged.
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "I [GameLauncher] 开始游戏启动流程");
    EXPECT_THAT(lines[1], ::testing::StartsWith("E [json.exception.parse_error.101]"));
    EXPECT_THAT(RequestedPaths(), IsEmpty());
}

// text without a value means no file, while an empty string means a file with nothing in it; the
// launcher reports the two differently. error is a prefix of the logged line, as a parser's
// message may go on with details.
struct BuildConfigCase {
    std::string name;
    std::optional<std::string> text;
    std::string error;
};

void PrintTo(const BuildConfigCase& c, std::ostream* out) {
    *out << c.name;
}

class GameLauncherBuildConfigTest : public LauncherFixture,
                                    public ::testing::WithParamInterface<BuildConfigCase> {};

// Without a usable build configuration the boot ends in stage 1, before any version file is requested.
TEST_P(GameLauncherBuildConfigTest, BrokenBuildConfigEndsTheBootInStageOne) {
    // The scene must give the launcher no reporter. With one, creation itself would read the file
    // and stop on malformed text before stage 1 could report it, as in the test above.
    WriteResource("scenes/Launch.json", SceneWith(NoObjects));
    if (GetParam().text)
        WriteBuildConfig(*GetParam().text);
    LoadFirstScene();
    platform::engine::Engine::AdvanceSeconds(1);

    auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "I [GameLauncher] 开始游戏启动流程");
    EXPECT_THAT(lines[1], ::testing::StartsWith("E " + GetParam().error));
    EXPECT_THAT(RequestedPaths(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameLauncherBuildConfigTest,
    ::testing::Values(
        BuildConfigCase{"Missing", std::nullopt, "buildconfig.json 不存在，请确保打包流程正确执行"},
        BuildConfigCase{"Empty", "", "解析 buildconfig.json 失败: the text holds no JSON value"},
        BuildConfigCase{"Malformed", "{\"UseFlatBundle\": ", "解析 buildconfig.json 失败: [json.exception"},
        BuildConfigCase{"WrongShape", R"({"UseFlatBundle": "yes"})",
                        "解析 buildconfig.json 失败: field \"UseFlatBundle\": expected true or false"}),
    [](const auto& info) { return info.param.name; });

TEST_F(GameLauncherTest, SwitchedOffCrashReportingIsSkipped) {
    WriteBuildConfig("{}");
    WriteBuglyConfig(BuglyText);
    WriteClassicContent(R"({"enableBugly": false})");
    BootUntil(HandOverLine);

    auto lines = LinesThrough(ContentPathLine());
    EXPECT_THAT(lines, ::testing::Contains("I [GameLauncher] 远程开关配置加载成功: enableBugly=False"));
    EXPECT_THAT(std::vector<std::string>(lines.end() - 2, lines.end()),
                ElementsAre("I [GameLauncher] Bugly 已被远程配置关闭，跳过初始化", ContentPathLine()));
    EXPECT_FALSE(platform::crashreport::CrashReport::IsCaptureEnabled());
}

// buglyconfig.json is left unwritten here. An absent file costs one error line and the boot
// continues with capture off, whereas a file that is present but can't be parsed ends the boot, as
// GameLauncherBuglyTest checks.
TEST_F(GameLauncherTest, MissingCrashReportSettingsAreAnErrorAndTheBootGoesOn) {
    WriteBuildConfig("{}");
    WriteClassicContent();
    BootUntil(HandOverLine);

    auto lines = LinesThrough(ContentPathLine());
    EXPECT_THAT(std::vector<std::string>(lines.end() - 2, lines.end()),
                ElementsAre("E [GameLauncher] 未找到 buglyconfig.json 配置文件", ContentPathLine()));
    EXPECT_FALSE(platform::crashreport::CrashReport::IsCaptureEnabled());
}

struct BrokenBuglyCase {
    std::string name;
    std::string text;
    std::string error;
};

void PrintTo(const BrokenBuglyCase& c, std::ostream* out) {
    *out << c.name;
}

class GameLauncherBuglyTest : public LauncherFixture,
                              public ::testing::WithParamInterface<BrokenBuglyCase> {};

// Settings that cannot be parsed end the boot with the error; no line quotes the key.
TEST_P(GameLauncherBuglyTest, UnparseableCrashReportSettingsEndTheBoot) {
    WriteBuildConfig("{}");
    WriteBuglyConfig(GetParam().text);
    // An empty object leaves crash reporting on by default, so the boot does reach the step that
    // reads the broken settings.
    WriteClassicTree("ver12", "ver12", VersionText, "{}");
    LoadFirstScene();
    // The switch stage's timing line is the last one before the crash-report step. Waiting for it,
    // then one second more, lets the same test serve cases whose error texts differ.
    ASSERT_TRUE(RunUntilLine("I [GameLauncher] [耗时] 获取远程开关配置: <n>ms"));
    platform::engine::Engine::AdvanceSeconds(1);

    auto lines = Lines();
    EXPECT_THAT(lines.back(), ::testing::StartsWith("E " + GetParam().error));
    EXPECT_FALSE(HasLine(ContentPathLine()));
    EXPECT_FALSE(platform::crashreport::CrashReport::IsCaptureEnabled());
    for (const auto& text : RawTexts())
        EXPECT_THAT(text, Not(HasSubstr("SECRET")));
}

// SECRET stands at spots where a parser message tends to quote its input: a string cut off by the
// end of the text, a string with a raw control character, which JSON forbids, and an array in
// place of the object. In BadCharacterInTheKey the escape \x01 ends at K because K is no
// hexadecimal digit; a letter from A to F there would be read as part of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameLauncherBuglyTest,
    ::testing::Values(
        BrokenBuglyCase{"Empty", "", "the text holds no JSON value"},
        BrokenBuglyCase{"CutInsideTheKey", R"({"AndroidAppId": "id", "AndroidAppKey": "SECRET-KEY-12)",
                        "[json.exception.parse_error.101] parse error"},
        BrokenBuglyCase{"BadCharacterInTheKey", "{\"AndroidAppKey\": \"SECRET\x01KEY\"}",
                        "[json.exception.parse_error.101] parse error"},
        BrokenBuglyCase{"WrongShape", R"({"AndroidAppKey": 12345})",
                        "field \"AndroidAppKey\": expected a string, found a number"},
        BrokenBuglyCase{"Array", R"(["SECRET"])", "expected an object at the top, found an array"}),
    [](const auto& info) { return info.param.name; });

// The Android pair is used on every platform, and the line says Android.
TEST_F(GameLauncherTest, AnIosBuildStillPassesTheAndroidPair) {
    // Must be set before the scene loads, because the launcher derives the server folder from the
    // platform. The files are therefore written by path under /zub/iOS instead of through the
    // helper that the other classic tests use.
    platform::engine::EngineSettings::Current().platform = platform::engine::RuntimePlatform::IPhonePlayer;
    WriteBuildConfig("{}");
    WriteBuglyConfig(BuglyText);
    const std::string iosTree = "/zub/iOS/com.fensdk.trelk.a1/Release/AARes";
    WriteServed(iosTree + "/baseVersion1.0.0.txt", "ver12");
    WriteServed(iosTree + "/ver12/version.txt", VersionText);
    WriteServed(iosTree + "/ver12/config.txt", "{}");
    BootUntil(HandOverLine);

    EXPECT_TRUE(HasLine("I [GameLauncher] bugly初始化成功 (Android)"));
    EXPECT_EQ(platform::crashreport::CrashReport::AppId(), "android-id");
    for (const auto& text : RawTexts()) {
        EXPECT_THAT(text, Not(HasSubstr("FAKE-ANDROID-KEY-1234")));
        EXPECT_THAT(text, Not(HasSubstr("ios-id")));
    }
}

// A flat file without its version folder sets no content root: the boot ends before the content paths.
TEST_F(GameLauncherTest, FlatFileWithoutItsVersionFolderEndsTheBootBeforeTheContentPaths) {
    WriteBuildConfig(R"({"UseFlatBundle": true})");
    WriteBuglyConfig(BuglyText);
    // The file has version data and asks for crash reporting, but without remoteVersionLink none
    // of it is applied. That is why the log ends with the skip note although enableBugly is true:
    // a launcher without switches treats crash reporting as off.
    WriteFlatFile(
        R"({"version": {"remotePath": "http://127.0.0.1:1/content"}, "config": {"enableBugly": true}})");
    BootUntil("I [GameLauncher] Bugly 已被远程配置关闭，跳过初始化");

    EXPECT_THAT(Lines(),
                ElementsAre("I [GameLauncher] 开始游戏启动流程", "I [GameLauncher] 扁平化Bundle优化: True",
                            "I [GameLauncher] 获取新版版本文件：" + TreeUrl() + "/baseVersion1.0.0.txt?t=<t>",
                            "E [GameLauncher] 新版版本文件缺少 remoteVersionLink 或 version",
                            "I [GameLauncher] Bugly 已被远程配置关闭，跳过初始化"));
    EXPECT_FALSE(AOT::LocalSave::LocalStorage::HasKey("RemoteVersionLink"));
    EXPECT_FALSE(AOT::LocalSave::LocalStorage::HasKey("AddressablesRemotePath"));
}

// Version data without a content root: the same quiet end after the crash-report step.
TEST_F(GameLauncherTest, VersionDataWithoutAContentRootEndsTheBootAfterTheCrashReportStep) {
    WriteBuildConfig("{}");
    WriteBuglyConfig(BuglyText);
    WriteClassicTree("ver12", "ver12", R"({"catalogName": "Catalog_Main"})", "{}");
    BootUntil("I [GameLauncher] bugly初始化成功 (Android)");

    EXPECT_EQ(Lines().back(), "I [GameLauncher] bugly初始化成功 (Android)");
    // LinesFrom returns the lines from the first match to the end of the log, so an empty result
    // means that the content path was not logged at any time.
    EXPECT_TRUE(LinesFrom("I [GameLauncher] Addressables加载路径：").empty());
}

}  // namespace
}  // namespace launcher_test
