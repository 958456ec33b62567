// The version files of both layouts, their bad inputs, and the startup record.

#include "LauncherFixture.h"

#include "Script.AOT/LocalSave/LocalStorage.h"
#include "engine/WhiteSpace.h"

namespace launcher_test {
namespace {

using AOT::LocalSave::LocalStorage;
using platform::engine::Engine;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// The smallest version data that lets the boot pass on to the content steps: without remotePath it
// would stop after the crash-report step. The lists are left out, so cases about switches and
// pointers don't depend on them.
constexpr const char* Version =
    R"({"remotePath": "http://127.0.0.1:1/content", "catalogName": "Catalog_Main"})";
constexpr const char* Bugly = R"({"AndroidAppId": "android-id", "AndroidAppKey": "FAKE-KEY"})";

class GameLauncherVersionTest : public LauncherFixture {
protected:
    // Writes usable crash-report settings for every test built on this fixture, so the line after
    // the switch stage depends on the switches alone.
    void SetUp() override {
        LauncherFixture::SetUp();
        WriteBuglyConfig(Bugly);
    }
    static bool IsDurable(const std::string& key, const std::string& value) {
        platform::engine::PlayerPrefs::ResetForTests();
        return LocalStorage::GetString(key, "<none>") == value;
    }
};

struct PointerCase {
    std::string name;
    std::string pointer;
    std::string folder;
};

void PrintTo(const PointerCase& c, std::ostream* out) {
    *out << c.name;
}

class GameLauncherPointerTest : public GameLauncherVersionTest,
                                public ::testing::WithParamInterface<PointerCase> {};

// The trimmed pointer text is the version folder, whatever it holds, in every address built from it.
TEST_P(GameLauncherPointerTest, TheTrimmedPointerTextIsTheVersionFolder) {
    const auto& pointerCase = GetParam();
    WriteBuildConfig("{}");
    std::string folder = pointerCase.folder.empty() ? "" : "/" + pointerCase.folder;
    WriteServed(std::string(Tree) + "/baseVersion1.0.0.txt", pointerCase.pointer);
    WriteServed(std::string(Tree) + folder + "/version.txt", Version);
    WriteServed(std::string(Tree) + folder + "/config.txt", "{}");
    LoadFirstScene();
    ASSERT_TRUE(RunUntilContentSteps()) << ::testing::PrintToString(Lines());

    EXPECT_TRUE(HasLine("I [GameLauncher] 远程当前指向的版本：" + pointerCase.folder));
    EXPECT_TRUE(HasLine("I [GameLauncher] 获取远程配置文件：" + TreeUrl() + folder + "/version.txt"));
    EXPECT_THAT(RequestedPaths(), ElementsAre(std::string(Tree) + "/baseVersion1.0.0.txt",
                                              std::string(Tree) + folder + "/version.txt",
                                              std::string(Tree) + folder + "/config.txt"));
    EXPECT_TRUE(IsDurable("RemoteVersionLink", pointerCase.folder));
}

// Trimming takes Unicode white space as well, here U+3000 in front and U+00A0 behind, but leaves
// inner spaces alone, so "v 7" stays one folder name. A pointer of nothing but white space equals
// an empty one: the folder is "" and the boot still runs to the content steps with the files next
// to the pointer. The non-ASCII name must also arrive at the server as the same path.
INSTANTIATE_TEST_SUITE_P(Pointers, GameLauncherPointerTest,
                         ::testing::Values(PointerCase{"LineBreak", "ver12\n", "ver12"},
                                           PointerCase{"Spaces", "  ver12  ", "ver12"},
                                           PointerCase{"UnicodeSpaces", "\u3000ver12\u00A0\r\n", "ver12"},
                                           PointerCase{"TwoSegments", "a/b", "a/b"},
                                           PointerCase{"SpaceInside", "v 7", "v 7"},
                                           PointerCase{"NonAscii", "版本7", "版本7"},
                                           PointerCase{"Empty", "", ""},
                                           PointerCase{"WhiteSpaceOnly", " \n\t ", ""}),
                         [](const auto& info) { return info.param.name; });

// dlcCatalogNameList is the string expected in the store, already joined with semicolons, whereas
// metadataDllList is compared with the launcher's field, where no value (member absent) and an
// empty list are different results.
struct VersionCase {
    std::string name;
    std::string text;
    std::string dlcCatalogNameList;
    std::optional<std::vector<std::string>> metadataDllList;
};

void PrintTo(const VersionCase& c, std::ostream* out) {
    *out << c.name;
}

class GameLauncherVersionFileTest : public GameLauncherVersionTest,
                                    public ::testing::WithParamInterface<VersionCase> {};

TEST_P(GameLauncherVersionFileTest, VersionDataIsCopiedAndTheCatalogListSaved) {
    WriteBuildConfig("{}");
    WriteClassicTree("ver12", "ver12", GetParam().text, "{}");
    LoadFirstScene();
    ASSERT_TRUE(RunUntilContentSteps()) << ::testing::PrintToString(Lines());

    GameLauncherTestAccess launcher(Launcher());
    EXPECT_EQ(launcher.remotePath(), "http://127.0.0.1:1/content");
    EXPECT_EQ(launcher.metadataDllList(), GetParam().metadataDllList);
    EXPECT_TRUE(IsDurable("DlcCatalogNameList", GetParam().dlcCatalogNameList));
    EXPECT_TRUE(IsDurable("RemoteVersionLink", "ver12"));
}

// An empty dlcCatalogNameList and a missing one both save "", so the store can't tell them apart.
// The launcher's own fields can: for metadataDllList, EmptyArrays expects an empty list and
// MembersMissing expects no value. The member "unknown" is ignored rather than rejected.
INSTANTIATE_TEST_SUITE_P(
    Files, GameLauncherVersionFileTest,
    ::testing::Values(
        VersionCase{"TwoCatalogs",
                    R"({"remotePath": "http://127.0.0.1:1/content", "dlcCatalogNameList": ["a", "b"],)"
                    R"( "metadataDllList": ["m1.dll", "m2.dll"]})",
                    "a;b", std::vector<std::string>{"m1.dll", "m2.dll"}},
        VersionCase{
            "EmptyArrays",
            R"({"remotePath": "http://127.0.0.1:1/content", "dlcCatalogNameList": [], "metadataDllList": []})",
            "", std::vector<std::string>{}},
        VersionCase{"MembersMissing", R"({"remotePath": "http://127.0.0.1:1/content", "unknown": 1})", "",
                    std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(GameLauncherVersionTest, EveryVersionFieldIsCopiedUnchanged) {
    WriteBuildConfig("{}");
    WriteClassicTree(
        "ver12", "ver12",
        R"({"remotePath": " http://127.0.0.1:1/content ", "version": "1.0.12", "dllAddress": "Hot.dll",)"
        R"( "catalogName": "Catalog_Main", "hasCatalogDependency": true})",
        "{}");
    LoadFirstScene();
    ASSERT_TRUE(RunUntilContentSteps());

    GameLauncherTestAccess launcher(Launcher());
    // Unlike the pointer text, the address keeps its surrounding spaces: the version data is
    // copied as it came.
    EXPECT_EQ(launcher.remotePath(), " http://127.0.0.1:1/content ");
    EXPECT_EQ(launcher.hotUpdateDllAddress(), "Hot.dll");
    EXPECT_EQ(launcher.catalogName(), "Catalog_Main");
    EXPECT_TRUE(launcher.hasCatalogDependency());
    EXPECT_EQ(launcher.dlcCatalogNameList(), std::nullopt);
}

// An empty "version.txt" applies nothing: the boot goes through the switches and ends without content root.
TEST_F(GameLauncherVersionTest, AnEmptyVersionFileAppliesNothing) {
    WriteBuildConfig("{}");
    WriteClassicTree("ver12", "ver12", "", R"({"enableBugly": false})");
    LoadFirstScene();
    ASSERT_TRUE(RunUntilLine("I [GameLauncher] Bugly 已被远程配置关闭，跳过初始化"));
    Engine::AdvanceSeconds(1);

    // The content line ends right after its colon because the file is empty, and no error follows
    // it. The same empty text in config.txt or buildconfig.json is reported as an error, so this
    // leniency belongs to version.txt.
    EXPECT_THAT(LinesFrom("I [GameLauncher] 版本文件内容："),
                ElementsAre("I [GameLauncher] 版本文件内容：", "I [GameLauncher] [耗时] 获取版本配置: <n>ms",
                            "I [GameLauncher] 获取远程开关配置文件：" + TreeUrl() + "/ver12/config.txt",
                            "I [GameLauncher] 远程开关配置加载成功: enableBugly=False",
                            "I [GameLauncher] [耗时] 获取远程开关配置: <n>ms",
                            "I [GameLauncher] Bugly 已被远程配置关闭，跳过初始化"));
    EXPECT_EQ(GameLauncherTestAccess(Launcher()).remotePath(), std::nullopt);
    EXPECT_TRUE(IsDurable("DlcCatalogNameList", ""));
}

struct RejectedCase {
    std::string name;
    std::string text;
    std::string error;
};

void PrintTo(const RejectedCase& c, std::ostream* out) {
    *out << c.name;
}

class GameLauncherRejectedVersionTest : public GameLauncherVersionTest,
                                        public ::testing::WithParamInterface<RejectedCase> {};

// A "version.txt" that the mapper rejects ends the boot with the mapper's error; nothing is copied or saved.
TEST_P(GameLauncherRejectedVersionTest, ARejectedVersionFileEndsTheBoot) {
    WriteBuildConfig("{}");
    WriteClassicTree("ver12", "ver12", GetParam().text, "{}");
    LoadFirstScene();
    ASSERT_TRUE(Engine::RunUntil([this] { return LastLine().starts_with("E "); }));
    Engine::AdvanceSeconds(1);

    EXPECT_THAT(LinesFrom("I [GameLauncher] 获取远程配置文件："),
                ElementsAre("I [GameLauncher] 获取远程配置文件：" + TreeUrl() + "/ver12/version.txt",
                            StartsWith("E " + GetParam().error)));
    EXPECT_EQ(Server().RequestCount(std::string(Tree) + "/ver12/config.txt"), 0u);
    EXPECT_EQ(GameLauncherTestAccess(Launcher()).remotePath(), std::nullopt);
    EXPECT_FALSE(platform::net::HttpClient::Instance().HasPendingWork());
    // The pointer stage had already found ver12, yet the folder isn't in the store after a reload:
    // it is saved only once version.txt has been accepted. That order is what lets a stored folder
    // stand for one whose version data was applied before.
    platform::engine::PlayerPrefs::ResetForTests();
    EXPECT_FALSE(LocalStorage::HasKey("RemoteVersionLink"));
    EXPECT_FALSE(LocalStorage::HasKey("DlcCatalogNameList"));
}

// One bad element rejects the whole file. In WrongElement remotePath "r" is valid, but the number
// at index 1 of metadataDllList stops the mapping, and the message names that index. A failure in
// a later field must therefore not leave remotePath set.
INSTANTIATE_TEST_SUITE_P(
    Files, GameLauncherRejectedVersionTest,
    ::testing::Values(RejectedCase{"WrongType", R"({"remotePath": 5})",
                                   "field \"remotePath\": expected a string, found a number"},
                      RejectedCase{"WrongElement", R"({"remotePath": "r", "metadataDllList": ["a", 2]})",
                                   "field \"metadataDllList[1]\": expected a string, found a number"},
                      RejectedCase{"Array", R"([{"remotePath": "r"}])",
                                   "expected an object at the top, found an array"},
                      RejectedCase{"String", R"("ver12")", "expected an object at the top, found a string"},
                      RejectedCase{"NotJson", "remotePath=r", "[json.exception.parse_error"}),
    [](const auto& info) { return info.param.name; });

struct SwitchCase {
    std::string name;
    std::string text;
    std::string line;
    bool crashReporting;
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
    *out << c.name;
}

class GameLauncherSwitchTest : public GameLauncherVersionTest,
                               public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(GameLauncherSwitchTest, TheSwitchFileAlwaysEndsWithARecord) {
    WriteBuildConfig("{}");
    WriteClassicTree("ver12", "ver12", Version, GetParam().text);
    LoadFirstScene();
    ASSERT_TRUE(RunUntilContentSteps()) << ::testing::PrintToString(Lines());

    auto lines = LinesFrom("I [GameLauncher] 获取远程开关配置文件：");
    // Keeps the five lines that are compared: address, record, timing, crash-report step and
    // content path. The min matters because resize would pad a shorter list with empty strings and
    // blur the failure output.
    lines.resize(std::min<std::size_t>(lines.size(), 5));
    EXPECT_THAT(lines,
                ElementsAre("I [GameLauncher] 获取远程开关配置文件：" + TreeUrl() + "/ver12/config.txt",
                            GetParam().line, "I [GameLauncher] [耗时] 获取远程开关配置: <n>ms",
                            GetParam().crashReporting ? "I [GameLauncher] bugly初始化成功 (Android)"
                                                      : "I [GameLauncher] Bugly 已被远程配置关闭，跳过初始化",
                            ContentPathLine()));
    EXPECT_EQ(GameLauncherTestAccess(Launcher()).gameSwitchConfig(),
              Qel::GameSwitchConfig{.enableBugly = GetParam().crashReporting});
}

// Off is the one row that ends with crash reporting disabled. A file that can't be used is logged
// as an error and replaced with the default, which is on, so the boot goes on with a value either
// way. By contrast, an array in version.txt ends the boot.
INSTANTIATE_TEST_SUITE_P(
    Files, GameLauncherSwitchTest,
    ::testing::Values(
        SwitchCase{"EmptyObject", "{}", "I [GameLauncher] 远程开关配置加载成功: enableBugly=True", true},
        SwitchCase{"Off", R"({"enableBugly": false})",
                   "I [GameLauncher] 远程开关配置加载成功: enableBugly=False", false},
        SwitchCase{"Empty", "",
                   "E [GameLauncher] 解析远程开关配置失败: the text holds no JSON value，使用默认配置", true},
        SwitchCase{"Array", "[false]",
                   "E [GameLauncher] 解析远程开关配置失败: expected an object at the top, found an "
                   "array，使用默认配置",
                   true},
        SwitchCase{
            "WrongType", R"({"enableBugly": "no"})",
            "E [GameLauncher] 解析远程开关配置失败: field \"enableBugly\": expected true or false, found a "
            "string，使用默认配置",
            true}),
    [](const auto& info) { return info.param.name; });

TEST_F(GameLauncherVersionTest, AMalformedSwitchFileFallsBackToTheDefault) {
    WriteBuildConfig("{}");
    WriteClassicTree("ver12", "ver12", Version, "{\"enableBugly\": fals");
    LoadFirstScene();
    ASSERT_TRUE(RunUntilContentSteps());

    auto lines = LinesFrom("E [GameLauncher] 解析远程开关配置失败: ");
    ASSERT_FALSE(lines.empty());
    // The parser's own text lies between the launcher's prefix and suffix, so the two ends are
    // checked and the middle is left open.
    EXPECT_THAT(lines[0], StartsWith("E [GameLauncher] 解析远程开关配置失败: [json.exception.parse_error"));
    EXPECT_THAT(lines[0], ::testing::EndsWith("，使用默认配置"));
    EXPECT_TRUE(HasLine("I [GameLauncher] bugly初始化成功 (Android)"));
}

struct FlatCase {
    std::string name;
    std::string text;
    // After "获取新版版本文件：...": the lines up to the crash-report step.
    std::vector<std::string> lines;
    std::string versionFolder;  // empty: not applied
};

void PrintTo(const FlatCase& c, std::ostream* out) {
    *out << c.name;
}

class GameLauncherFlatTest : public GameLauncherVersionTest,
                             public ::testing::WithParamInterface<FlatCase> {};

TEST_P(GameLauncherFlatTest, TheFlatVersionFileIsAppliedOnlyWhenUsable) {
    const auto& flatCase = GetParam();
    WriteBuildConfig(R"({"UseFlatBundle": true})");
    WriteFlatFile(flatCase.text);
    LoadFirstScene();
    // A usable file leads to the content path line, a rejected one ends at the skip note. The
    // search is case-sensitive: it matches "Bugly" in the skip note but not "bugly" in the success
    // line. WithoutConfig has both a skip note and a content path, which is why a further second
    // is run before the lines are read.
    ASSERT_TRUE(Engine::RunUntil(
        [this] { return HasLine(ContentPathLine()) || LastLine().find("Bugly") != std::string::npos; }));
    Engine::AdvanceSeconds(1);

    // From the version file to the first line of the content steps, or to the end.
    auto lines = LinesFrom("I [GameLauncher] 获取新版版本文件：");
    ASSERT_FALSE(lines.empty());
    // The range to compare starts after the address line and includes the content path line if
    // there is one; stepping end past it does that. Without such a line, end stays at the end of
    // the log, so a surplus line in a rejected case makes the comparison fail.
    auto end = std::find(lines.begin(), lines.end(), ContentPathLine());
    if (end != lines.end())
        ++end;
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, end), ElementsAreArray(flatCase.lines));
    EXPECT_THAT(RequestedPaths(), ElementsAre(std::string(Tree) + "/baseVersion1.0.0.txt"));
    platform::engine::PlayerPrefs::ResetForTests();
    // After the reload only saved values remain. An unusable file must leave both keys absent and
    // the launcher's folder as an empty string; each usable case is built from FlatVersion, so
    // "a;b" can stand here as a constant.
    if (flatCase.versionFolder.empty()) {
        EXPECT_FALSE(LocalStorage::HasKey("RemoteVersionLink"));
        EXPECT_FALSE(LocalStorage::HasKey("DlcCatalogNameList"));
        EXPECT_EQ(GameLauncherTestAccess(Launcher()).remoteVersionLink(), "");
    } else {
        EXPECT_EQ(LocalStorage::GetString("RemoteVersionLink", "<none>"), flatCase.versionFolder);
        EXPECT_EQ(LocalStorage::GetString("DlcCatalogNameList", "<none>"), "a;b");
    }
}

const std::string FlatVersion =
    R"("version": {"remotePath": "http://127.0.0.1:1/content", "dlcCatalogNameList": ["a", "b"]})";
const std::string Missing = "E [GameLauncher] 新版版本文件缺少 remoteVersionLink 或 version";
const std::string Skipped = "I [GameLauncher] Bugly 已被远程配置关闭，跳过初始化";
const std::string Initialised = "I [GameLauncher] bugly初始化成功 (Android)";
const std::string Timing = "I [GameLauncher] [耗时] 获取新版版本文件: <n>ms";

// Text that isn't an object, such as "ver12" or an array, gets just the error about missing
// members. An object with a member of the wrong type gets the mapper's warning first and then the
// same error. For Array, substr(10) cuts the ten characters of "version": and leaves the bare
// version object inside the brackets. FolderWithSpaces shows that the folder name is trimmed in
// this layout too.
INSTANTIATE_TEST_SUITE_P(
    Files, GameLauncherFlatTest,
    ::testing::Values(
        FlatCase{"Usable",
                 R"({"remoteVersionLink": "ver12", )" + FlatVersion + R"(, "config": {}})",
                 {"I [GameLauncher] 新版版本文件解析成功：ver12", Timing, Initialised, ContentPathLine()},
                 "ver12"},
        FlatCase{"WhiteSpaceBefore",
                 "\r\n\t " + std::string(R"({"remoteVersionLink": "ver12", )") + FlatVersion +
                     R"(, "config": {}}  )",
                 {"I [GameLauncher] 新版版本文件解析成功：ver12", Timing, Initialised, ContentPathLine()},
                 "ver12"},
        FlatCase{"FolderWithSpaces",
                 R"({"remoteVersionLink": "  ver12 ", )" + FlatVersion + R"(, "config": {}})",
                 {"I [GameLauncher] 新版版本文件解析成功：ver12", Timing, Initialised, ContentPathLine()},
                 "ver12"},
        // Without switches the crash-report client stays off.
        FlatCase{"WithoutConfig",
                 R"({"remoteVersionLink": "ver12", )" + FlatVersion + "}",
                 {"I [GameLauncher] 新版版本文件解析成功：ver12", Timing, Skipped, ContentPathLine()},
                 "ver12"},
        FlatCase{"Array", "[" + FlatVersion.substr(10) + "]", {Missing, Skipped}, ""},
        FlatCase{"JsonString", R"("ver12")", {Missing, Skipped}, ""},
        FlatCase{"PlainText", "ver12", {Missing, Skipped}, ""}, FlatCase{"Empty", "", {Missing, Skipped}, ""},
        FlatCase{"WithoutVersion", R"({"remoteVersionLink": "ver12", "config": {}})", {Missing, Skipped}, ""},
        FlatCase{"EmptyFolder", R"({"remoteVersionLink": "", )" + FlatVersion + "}", {Missing, Skipped}, ""},
        FlatCase{
            "VersionAsString",
            R"({"remoteVersionLink": "ver12", "version": "1.0.12"})",
            {"W [GameLauncher] 新版版本文件解析失败：field \"version\": expected an object, found a string",
             Missing, Skipped},
            ""},
        FlatCase{"FolderAsNumber",
                 R"({"remoteVersionLink": 12, )" + FlatVersion + "}",
                 {"W [GameLauncher] 新版版本文件解析失败：field \"remoteVersionLink\": expected a string, "
                  "found a number",
                  Missing, Skipped},
                 ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(GameLauncherVersionTest, AFlatFileThatIsNotJsonGetsTheMappersWarning) {
    WriteBuildConfig(R"({"UseFlatBundle": true})");
    // The opening brace makes the difference to the PlainText case: this text is handed to the
    // mapper, which warns before the error about missing members appears.
    WriteFlatFile("{remoteVersionLink: ver12}");
    LoadFirstScene();
    ASSERT_TRUE(RunUntilLine(Skipped));

    auto lines = LinesFrom("W ");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], StartsWith("W [GameLauncher] 新版版本文件解析失败：[json.exception.parse_error"));
    EXPECT_EQ(lines[1], Missing);
}

struct OddPointerCase {
    std::string name;
    std::string pointer;
};

void PrintTo(const OddPointerCase& c, std::ostream* out) {
    *out << c.name;
}

class GameLauncherOddPointerTest : public GameLauncherVersionTest,
                                   public ::testing::WithParamInterface<OddPointerCase> {};

// A huge or binary pointer text only makes an odd folder name: the next fetch fails and the dialog opens.
TEST_P(GameLauncherOddPointerTest, AnOddPointerTextBreaksNothing) {
    WriteBuildConfig("{}");
    WriteServed(std::string(Tree) + "/baseVersion1.0.0.txt", GetParam().pointer);
    LoadFirstScene();
    // Nothing is served under the odd folder, so the version fetch can't succeed and the dialog is
    // the expected end.
    ASSERT_TRUE(Engine::RunUntil([] { return IsDialogOpen(); }, 120));

    std::size_t failures = 0;
    for (const auto& text : RawTexts())
        failures += text.starts_with("[GameLauncher] 网络请求失败（");
    EXPECT_GE(failures, 1u);
    // The expectation goes through the same trimming, so the kept text must match the pointer byte
    // for byte between its ends, including NUL bytes.
    EXPECT_EQ(GameLauncherTestAccess(Launcher()).remoteVersionLink(),
              platform::engine::TrimWhiteSpace(GetParam().pointer));
}

std::string AllBytes() {
    std::string bytes;
    // Yields 16 × 256 = 4096 bytes, with NULs and sequences that aren't valid UTF-8. The inner
    // counter must be an int: an unsigned char would wrap from 255 to 0 and the loop would not
    // end.
    for (int repeat = 0; repeat < 16; ++repeat)
        for (int byte = 0; byte < 256; ++byte)
            bytes.push_back(static_cast<char>(byte));
    return bytes;
}

// Huge is 1,048,576 letters long. NulInside needs its length, 3 + 1 + 2 = 6, because a string
// built from a plain literal would stop at the NUL. The literal is split after \0 since "\012"
// would be read as one octal escape, a line feed.
INSTANTIATE_TEST_SUITE_P(Pointers, GameLauncherOddPointerTest,
                         ::testing::Values(OddPointerCase{"Huge", std::string(1 << 20, 'v')},
                                           OddPointerCase{"Binary", AllBytes()},
                                           OddPointerCase{"NulInside", std::string("ver\0"
                                                                                   "12",
                                                                                   6)}),
                         [](const auto& info) { return info.param.name; });

// The startup record, applied directly (nothing in the boot reads one).
class GameLauncherStartupTest : public LauncherFixture {
protected:
    // Builds the launcher by hand, without the first scene, and clears the log so that the tests
    // see just the lines of ParseStartupJson. The tests run no engine time afterwards, so the
    // boot's stages don't advance in between.
    void SetUp() override {
        LauncherFixture::SetUp();
        _object = platform::engine::GameObject::Create("GameLauncher");
        _launcher = _object->AddComponent<GameLauncher>();
        ClearLog();
    }
    GameLauncherTestAccess Access() const { return GameLauncherTestAccess(*_launcher); }

    platform::engine::Ref<platform::engine::GameObject> _object;
    platform::engine::Ref<GameLauncher> _launcher;
};

TEST_F(GameLauncherStartupTest, AStartupRecordAppliesItsVersionAndSwitches) {
    _launcher->ParseStartupJson(
        R"({"version": {"remotePath": "r", "dllAddress": "d", "catalogName": "Main", "hasCatalogDependency": true,)"
        R"( "dlcCatalogNameList": ["a", "b"], "metadataDllList": ["m"]}, "config": {"enableBugly": false}})");

    EXPECT_THAT(
        Lines(),
        ElementsAre("I [GameLauncher] startup.json解析完成: catalogName=Main, hasCatalogDependency=True"));
    EXPECT_EQ(Access().remotePath(), "r");
    EXPECT_EQ(Access().hotUpdateDllAddress(), "d");
    EXPECT_EQ(Access().metadataDllList(), std::vector<std::string>{"m"});
    EXPECT_EQ(Access().gameSwitchConfig(), Qel::GameSwitchConfig{.enableBugly = false});
    platform::engine::PlayerPrefs::ResetForTests();
    EXPECT_EQ(LocalStorage::GetString("DlcCatalogNameList", "<none>"), "a;b");
    EXPECT_FALSE(LocalStorage::HasKey("RemoteVersionLink"));
}

TEST_F(GameLauncherStartupTest, OnlyListsWithEntriesReplaceTheOnesHeld) {
    _launcher->ParseStartupJson(R"({"version": {"dlcCatalogNameList": ["a"], "metadataDllList": ["m"]}})");
    // The second record brings an empty list and no metadataDllList, and neither replaces what is
    // held: ["a"] and ["m"] remain. catalogName is taken over, and hasCatalogDependency, absent
    // here, is logged as False. As neither record has a config, the switches still have no value.
    _launcher->ParseStartupJson(R"({"version": {"catalogName": "Next", "dlcCatalogNameList": []}})");

    EXPECT_EQ(Access().dlcCatalogNameList(), std::vector<std::string>{"a"});
    EXPECT_EQ(Access().metadataDllList(), std::vector<std::string>{"m"});
    EXPECT_EQ(Access().catalogName(), "Next");
    EXPECT_EQ(Access().gameSwitchConfig(), std::nullopt);
    EXPECT_EQ(Lines().back(),
              "I [GameLauncher] startup.json解析完成: catalogName=Next, hasCatalogDependency=False");
}

TEST_F(GameLauncherStartupTest, AStartupRecordThatIsMissingOrRejectedIsAnError) {
    // White space alone counts as no data and gets a message of its own. The rejected record's
    // line carries the exception's type name after a line break, so both parts belong to one log
    // entry.
    _launcher->ParseStartupJson("  ");
    _launcher->ParseStartupJson(R"({"version": []})");

    EXPECT_THAT(Lines(),
                ElementsAre("E [GameLauncher] 解析startup.json失败：数据为空",
                            "E [GameLauncher] 解析startup.json失败: field \"version\": expected an object, "
                            "found an array\nplatform::engine::JsonException"));
}

// A version folder that the store names already (an earlier boot applied it) has its switches asked for
// together with "version.txt"; the stage that reads them still logs, retries and times as ever.
class GameLauncherEarlySwitchTest : public GameLauncherVersionTest {
protected:
    void SetUp() override {
        GameLauncherVersionTest::SetUp();
        WriteBuildConfig("{}");
        WriteClassicTree("ver12", "ver12", Version, "{}");
    }
    // Plays the part of an earlier boot. Saving and then resetting makes the launcher read the
    // folder from the saved store, as after a restart, not from values still in memory.
    static void RememberFolder(const std::string& folder) {
        LocalStorage::SetString("RemoteVersionLink", folder);
        LocalStorage::Save();
        platform::engine::PlayerPrefs::ResetForTests();
    }
    static std::string VersionPath() { return std::string(Tree) + "/ver12/version.txt"; }
    static std::string SwitchPath() { return std::string(Tree) + "/ver12/config.txt"; }
    std::string SwitchUrl() const { return TreeUrl() + "/ver12/config.txt"; }
};

TEST_F(GameLauncherEarlySwitchTest, AKnownFolderAsksForTheSwitchesWhileTheVersionFileIsOnItsWay) {
    RememberFolder("ver12");
    // While version.txt hangs, the boot can't get to the switch stage. A request for config.txt
    // that arrives now must therefore be the early one, and the stage's own address line must
    // still be absent.
    Server().SetFault(VersionPath(), tools::Fault::Stall());
    LoadFirstScene();
    ASSERT_TRUE(Engine::RunUntil([this] { return Server().RequestCount(SwitchPath()) == 1; }));
    EXPECT_FALSE(HasLine("I [GameLauncher] 获取远程开关配置文件：" + SwitchUrl()));
    Server().ClearFault(VersionPath());
    ASSERT_TRUE(RunUntilContentSteps()) << ::testing::PrintToString(Lines());

    auto lines = LinesFrom("I [GameLauncher] 获取远程配置文件：");
    lines.resize(std::min<std::size_t>(lines.size(), 6));
    EXPECT_THAT(lines, ElementsAre("I [GameLauncher] 获取远程配置文件：" + TreeUrl() + "/ver12/version.txt",
                                   StartsWith("I [GameLauncher] 版本文件内容："),
                                   "I [GameLauncher] [耗时] 获取版本配置: <n>ms",
                                   "I [GameLauncher] 获取远程开关配置文件：" + SwitchUrl(),
                                   "I [GameLauncher] 远程开关配置加载成功: enableBugly=True",
                                   "I [GameLauncher] [耗时] 获取远程开关配置: <n>ms"));
    // Still one request: the stage took over the early answer. Its lines nevertheless appear in
    // the usual order, as if it had fetched the file then.
    EXPECT_EQ(Server().RequestCount(SwitchPath()), 1u);
}

// A failed early request is dropped without a line (its failure may be long past); the stage then fetches
// with a series of its own.
TEST_F(GameLauncherEarlySwitchTest, AFailedEarlyRequestLeavesTheStageItsOwnSeries) {
    RememberFolder("ver12");
    // The cut applies to one request, which is the early one; the stage's own request then gets
    // through. That gives the count of 2 below, and the absence of a failure line shows that the
    // early failure wasn't logged.
    Server().SetFault(SwitchPath(), tools::Fault::Cut().Times(1));
    LoadFirstScene();
    ASSERT_TRUE(RunUntilContentSteps()) << ::testing::PrintToString(Lines());

    auto lines = LinesFrom("I [GameLauncher] 获取远程开关配置文件：");
    lines.resize(std::min<std::size_t>(lines.size(), 3));
    EXPECT_THAT(lines, ElementsAre("I [GameLauncher] 获取远程开关配置文件：" + SwitchUrl(),
                                   "I [GameLauncher] 远程开关配置加载成功: enableBugly=True",
                                   "I [GameLauncher] [耗时] 获取远程开关配置: <n>ms"));
    EXPECT_THAT(Lines(), Not(Contains(StartsWith("E [GameLauncher] 网络请求失败"))));
    EXPECT_EQ(Server().RequestCount(SwitchPath()), 2u);
}

// Nothing is asked for early where the stage might not run: not for a folder new to the store, whose
// "version.txt" may end the boot, and never in the flat layout.
TEST_F(GameLauncherEarlySwitchTest, ANewFolderAsksForTheSwitchesOnlyAfterTheVersionFile) {
    RememberFolder("ver11");
    Server().SetFault(VersionPath(), tools::Fault::Stall());
    LoadFirstScene();
    ASSERT_TRUE(Engine::RunUntil([this] { return Server().RequestCount(VersionPath()) == 1; }));
    // Once version.txt has been asked for and hangs, half a second is left for an early request to
    // show itself. The store holds ver11 while the pointer says ver12, so none may come.
    Engine::AdvanceSeconds(0.5);
    EXPECT_EQ(Server().RequestCount(SwitchPath()), 0u);
    Server().ClearFault(VersionPath());
    ASSERT_TRUE(RunUntilContentSteps()) << ::testing::PrintToString(Lines());
    EXPECT_THAT(RequestedPaths(),
                ElementsAre(std::string(Tree) + "/baseVersion1.0.0.txt", VersionPath(), SwitchPath()));
}

TEST_F(GameLauncherEarlySwitchTest, TheFlatLayoutNeverAsksForTheSwitches) {
    RememberFolder("ver12");
    WriteBuildConfig(R"({"UseFlatBundle": true})");
    // The stored folder matches the one in the file, which in the classic layout would trigger the
    // early request. The file also has no config member, and even then config.txt isn't fetched to
    // fill the gap.
    WriteFlatFile(
        R"({"remoteVersionLink": "ver12", "version": {"remotePath": "http://127.0.0.1:1/content"}})");
    LoadFirstScene();
    ASSERT_TRUE(RunUntilContentSteps()) << ::testing::PrintToString(Lines());
    Engine::AdvanceSeconds(0.5);
    EXPECT_THAT(RequestedPaths(), ElementsAre(std::string(Tree) + "/baseVersion1.0.0.txt"));
}

}  // namespace
}  // namespace launcher_test
