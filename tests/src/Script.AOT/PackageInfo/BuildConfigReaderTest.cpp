/*
 * Checks how buildconfig.json is read from the resources folder into a GameInfoStruct, kept after
 * the first success and reported on failure. ReadBuildConfigResource reads the file at each call,
 * while BuildConfigReader keeps its result until it is reset. The fixture therefore points the
 * engine at a folder of its own and resets the reader around each test.
 */
#include "Script.AOT/PackageInfo/BuildConfigReader.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include <unistd.h>

#include "Script.AOT/PackageInfo/BuildConfigException.h"
#include "engine/EngineSettings.h"
#include "engine/JsonUtility.h"

namespace Qel {
namespace {

using platform::engine::EngineSettings;
using platform::engine::JsonException;

constexpr const char* MissingMessage = "buildconfig.json 不存在，请确保打包流程正确执行";
// The message of the underlying JSON error follows this prefix directly.
constexpr const char* ParseMessagePrefix = "解析 buildconfig.json 失败: ";

class BuildConfigReaderTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes that run in parallel out of each
        // other's folders.
        _folder = std::filesystem::temp_directory_path() /
                  ("buildconfig-test-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(_folder);
        EngineSettings::Current().resourcesFolder = _folder;
        // Drops a configuration kept from an earlier test, so that the next read goes to the new
        // folder.
        BuildConfigReader::ResetForTests();
    }
    void TearDown() override {
        BuildConfigReader::ResetForTests();
        EngineSettings::ResetForTests();
        std::filesystem::remove_all(_folder);
    }

    // The temporary stream is closed at the end of the statement, so the text is complete on disk
    // before a read. Opening it also discards the previous content.
    void WriteBuildConfig(const std::string& text) { std::ofstream(_folder / "buildconfig.json") << text; }
    void RemoveBuildConfig() { std::filesystem::remove(_folder / "buildconfig.json"); }

    // The message of the BuildConfigException that GetBuildConfig raises, and the message of its cause.
    static std::pair<std::string, std::optional<std::string>> GetBuildConfigError() {
        try {
            BuildConfigReader::GetBuildConfig();
        } catch (const BuildConfigException& error) {
            try {
                // Throws the cause if there is one, and otherwise falls through to the return
                // without a cause. A cause of another type escapes and fails the test.
                std::rethrow_if_nested(error);
            } catch (const JsonException& cause) {
                return {error.what(), cause.what()};
            }
            return {error.what(), std::nullopt};
        }
        ADD_FAILURE() << "no error";
        return {};
    }

private:
    std::filesystem::path _folder;
};

TEST_F(BuildConfigReaderTest, MapsTheResource) {
    GameInfoStruct full;
    full.Test = true;
    full.Language = "zh";
    full.Region = "";
    full.BaseVersion = "2.0.1";
    full.UseFlatBundle = true;
    GameInfoStruct flat;
    flat.UseFlatBundle = true;
    // The cases show that unknown names, a nested "Test" and the lower-case "test" have no effect,
    // and that null leaves a field at its default.
    const struct {
        const char* text;
        GameInfoStruct expected;
    } cases[] = {
        {"{}", GameInfoStruct{}},
        {R"({"Test": true, "Language": "zh", "Region": "", "BaseVersion": "2.0.1", "UseFlatBundle": true})",
         full},
        {R"({"UseFlatBundle": true, "extra": {"Test": true}, "test": true})", flat},
        {R"({"BaseVersion": null})", GameInfoStruct{}},
    };
    for (const auto& c : cases) {
        WriteBuildConfig(c.text);
        EXPECT_EQ(ReadBuildConfigResource(), c.expected) << c.text;
        BuildConfigReader::ResetForTests();
        EXPECT_EQ(BuildConfigReader::GetBuildConfig(), c.expected) << c.text;
        EXPECT_EQ(BuildConfigReader::GetUseFlatBundle(), c.expected.UseFlatBundle) << c.text;
        // Without this reset the next case would get the configuration kept from this one.
        BuildConfigReader::ResetForTests();
    }
}

TEST_F(BuildConfigReaderTest, KeepsTheFirstSuccessfulReadWithoutReadingAgain) {
    WriteBuildConfig(R"({"Test": true, "BaseVersion": "1.2.3"})");
    auto first = BuildConfigReader::GetBuildConfig();
    RemoveBuildConfig();
    // The file is gone by now, so an equal answer can only come from the kept result. The direct
    // read below finds nothing.
    EXPECT_EQ(BuildConfigReader::GetBuildConfig(), first);
    EXPECT_FALSE(BuildConfigReader::GetUseFlatBundle());
    EXPECT_EQ(ReadBuildConfigResource(), std::nullopt);
}

TEST_F(BuildConfigReaderTest, MissingResourceRaisesAtEveryCallUntilItExists) {
    // The second round shows that a failure is not kept: the reader looks for the file again and
    // raises the same error.
    for (int call = 0; call < 2; ++call) {
        auto [message, cause] = GetBuildConfigError();
        EXPECT_EQ(message, MissingMessage);
        EXPECT_EQ(cause, std::nullopt);
    }
    EXPECT_THROW(BuildConfigReader::GetUseFlatBundle(), BuildConfigException);
    EXPECT_EQ(ReadBuildConfigResource(), std::nullopt);

    WriteBuildConfig(R"({"UseFlatBundle": true})");
    // Succeeds without a reset, as soon as the file exists.
    EXPECT_TRUE(BuildConfigReader::GetUseFlatBundle());
}

TEST_F(BuildConfigReaderTest, UnreadableTextRaisesWithTheMappersErrorAsCause) {
    // Covers broken JSON, an empty file, a top level that is not an object and a field of the
    // wrong type.
    for (const char* text : {"{", "", "[]", R"({"Test": "true"})"}) {
        WriteBuildConfig(text);
        for (int call = 0; call < 2; ++call) {
            auto [message, cause] = GetBuildConfigError();
            // Must stop the test here, because the next line dereferences the cause.
            ASSERT_TRUE(cause.has_value()) << text;
            EXPECT_EQ(message, ParseMessagePrefix + *cause) << text;
        }
        // The direct read lets the JSON error through unwrapped.
        EXPECT_THROW(ReadBuildConfigResource(), JsonException) << text;
    }
    WriteBuildConfig("{}");
    EXPECT_EQ(BuildConfigReader::GetBuildConfig(), GameInfoStruct{});
}

TEST_F(BuildConfigReaderTest, CauseIsTheMappersOwnMessage) {
    WriteBuildConfig(R"({"Test": 1})");
    EXPECT_EQ(GetBuildConfigError().second, R"(field "Test": expected true or false, found a number)");
}

}  // namespace
}  // namespace Qel
