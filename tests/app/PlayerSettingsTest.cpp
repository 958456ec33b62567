/*
 * Checks how command-line arguments and environment variables become player settings, and what
 * applying them changes. Parse builds an argument list as main would receive it, and
 * ScopedEnvironment fixes the variables on which the default data folder depends. The parsing
 * tests compare the returned settings and exit code, while the last test applies a hand-made value
 * and reads the result back from the engine settings, the version root and the assembly verifier.
 * Those three are process-wide, so that test resets them at its end.
 */
#include "app/PlayerSettings.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Script/Start/VersionUrl.h"
#include "engine/EngineSettings.h"
#include "hotupdate/AssemblySignature.h"
#include "hotupdate/AssemblyVerifier.h"

namespace {

namespace fs = std::filesystem;
using platform::engine::EngineSettings;
using platform::engine::RuntimePlatform;

// Sets (or unsets) an environment variable for the life of the object.
class ScopedEnvironment {
public:
    // A null `value` unsets the variable. The old value is copied, because the pointer from getenv
    // need not survive a later setenv. Only the pointer to the name is kept, so the name must
    // outlive the object; the tests pass literals.
    ScopedEnvironment(const char* name, const char* value) : _name(name) {
        if (const char* old = getenv(name))
            _old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (_old)
            setenv(_name, _old->c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

// Puts a program name in front, as in a real argument list, so callers pass only the options. The
// pointers are taken after that insertion, since it may move the strings, and they stay valid
// until the call returns.
std::optional<PlayerSettings> Parse(std::vector<std::string> arguments, int& exitCode) {
    arguments.insert(arguments.begin(), "player");
    std::vector<const char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(argument.c_str());
    return PlayerSettings::FromCommandLine(static_cast<int>(argv.size()), argv.data(), exitCode);
}

TEST(PlayerSettingsTest, DefaultsArePackagedFoldersBesideTheExecutableAndAPerUserDataFolder) {
    ScopedEnvironment dataHome("XDG_DATA_HOME", "/xdg/data");
    // Starts at a value other than 0, so the check below proves that parsing wrote the code.
    int exitCode = -1;
    auto settings = Parse({}, exitCode);
    ASSERT_TRUE(settings);
    EXPECT_EQ(exitCode, 0);
    // This link names the running executable, here the test program itself, so the expected
    // folders lie beside it whatever the working directory is.
    auto folder = fs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(settings->resourcesFolder, folder / "resources");
    EXPECT_EQ(settings->assetsFolder, folder / "assets");
    EXPECT_EQ(settings->persistentDataFolder, fs::path("/xdg/data/com.fensdk.trelk.a1"));
    EXPECT_EQ(settings->versionRoot, VersionUrl::Url);
    EXPECT_EQ(settings->platform, RuntimePlatform::LinuxPlayer);
    EXPECT_FALSE(settings->debugBuild);
    EXPECT_EQ(settings->testNetworkTimeoutSeconds, std::nullopt);
    EXPECT_EQ(settings->hotUpdatePublicKey, std::nullopt);
    EXPECT_EQ(settings->javaClassPath, std::nullopt);
}

TEST(PlayerSettingsTest, TheDataFolderFallsBackToHome) {
    // An absolute XDG_DATA_HOME wins over HOME. An unset, relative or empty one gives way to
    // ".local/share" under HOME, and with neither variable there is no folder at all.
    const struct {
        const char* dataHome;
        const char* home;
        std::optional<fs::path> folder;
    } cases[] = {
        {"/xdg", "/home/u", fs::path("/xdg/com.fensdk.trelk.a1")},
        {nullptr, "/home/u", fs::path("/home/u/.local/share/com.fensdk.trelk.a1")},
        // A relative XDG_DATA_HOME is to be ignored.
        {"relative", "/home/u", fs::path("/home/u/.local/share/com.fensdk.trelk.a1")},
        {"", "/home/u", fs::path("/home/u/.local/share/com.fensdk.trelk.a1")},
        {nullptr, nullptr, std::nullopt},
    };
    for (const auto& entry : cases) {
        // Both objects end with each pass and restore the variables, so no case sees the
        // environment of the one before.
        ScopedEnvironment dataHome("XDG_DATA_HOME", entry.dataHome);
        ScopedEnvironment home("HOME", entry.home);
        EXPECT_EQ(DefaultPersistentDataFolder(), entry.folder)
            << (entry.dataHome ? entry.dataHome : "(unset)");
    }
}

TEST(PlayerSettingsTest, EverySettingCanBeGiven) {
    int exitCode = -1;
    auto settings = Parse(
        {"--resources", "/r", "--assets", "/a", "--data", "/d", "--version-root", "http://127.0.0.1:9000/zub",
         "--platform", "iOS", "--debug-build", "--test-network-timeout", "0.5", "--hotupdate-public-key",
         std::string(64, 'A'), "--java-class-path", "/j/sdk.jar:/j/more"},
        exitCode);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->resourcesFolder, fs::path("/r"));
    EXPECT_EQ(settings->assetsFolder, fs::path("/a"));
    EXPECT_EQ(settings->persistentDataFolder, fs::path("/d"));
    EXPECT_EQ(settings->versionRoot, "http://127.0.0.1:9000/zub");
    EXPECT_EQ(settings->platform, RuntimePlatform::IPhonePlayer);
    EXPECT_TRUE(settings->debugBuild);
    // 0.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(settings->testNetworkTimeoutSeconds, 0.5);
    // The key stays the text that was given, with its capital letters; parsing does not turn it
    // into bytes or lower case.
    EXPECT_EQ(settings->hotUpdatePublicKey, std::string(64, 'A'));
    // The class path is kept as one text and is not split at the colon.
    EXPECT_EQ(settings->javaClassPath, "/j/sdk.jar:/j/more");
}

TEST(PlayerSettingsTest, HelpAndUsageErrorsGiveNoSettings) {
    // The last two rows break the key's form in one way each: 63 valid digits are one short of 64,
    // and 64 times "g" has the right length but no hexadecimal digit. A timeout of 0 is refused
    // just like one that is no number.
    const struct {
        std::vector<std::string> arguments;
        bool success;
    } cases[] = {
        {{"--help"}, true},
        {{"--platform", "Symbian"}, false},
        {{"--test-network-timeout", "0"}, false},
        {{"--test-network-timeout", "soon"}, false},
        {{"--unknown"}, false},
        {{"--hotupdate-public-key", std::string(63, 'a')}, false},
        {{"--hotupdate-public-key", std::string(64, 'g')}, false},
    };
    for (const auto& entry : cases) {
        int exitCode = -1;
        EXPECT_FALSE(Parse(entry.arguments, exitCode)) << entry.arguments[0];
        // Help gives no settings either, so only the exit code separates it from a usage error.
        EXPECT_EQ(exitCode == 0, entry.success) << entry.arguments[0];
    }
}

TEST(PlayerSettingsTest, WithoutHomeTheDataFolderMustBeGiven) {
    ScopedEnvironment dataHome("XDG_DATA_HOME", nullptr);
    ScopedEnvironment home("HOME", nullptr);
    // Starts at 0 here, the opposite of the other tests, because this one expects a failure code
    // to be written.
    int exitCode = 0;
    EXPECT_FALSE(Parse({}, exitCode));
    EXPECT_NE(exitCode, 0);
    // With an explicit folder the missing variables no longer matter, as no default has to be
    // derived.
    EXPECT_TRUE(Parse({"--data", "/d"}, exitCode));
}

TEST(PlayerSettingsTest, ApplyMakesTheSettingsCurrentAndCreatesTheDataFolder) {
    std::string pattern = (fs::temp_directory_path() / "player-settings-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so `pattern` holds the real folder name from
    // here on. It needs a writable buffer, hence the std::string.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Neither "nested" nor "data" exists yet, so Apply has to create more than one level.
    PlayerSettings settings{.resourcesFolder = "/r",
                            .assetsFolder = "/a",
                            .persistentDataFolder = fs::path(pattern) / "nested" / "data",
                            .versionRoot = "http://127.0.0.1:9000/zub",
                            .platform = RuntimePlatform::WebGLPlayer,
                            .debugBuild = true,
                            .testNetworkTimeoutSeconds = 1.5,
                            .hotUpdatePublicKey = std::string(64, 'b'),
                            .javaClassPath = std::nullopt};
    settings.Apply();

    const auto& engine = EngineSettings::Current();
    EXPECT_EQ(engine.resourcesFolder, fs::path("/r"));
    EXPECT_EQ(engine.streamingAssetsFolder, fs::path("/a"));
    EXPECT_EQ(engine.persistentDataFolder, settings.persistentDataFolder);
    EXPECT_EQ(engine.platform, RuntimePlatform::WebGLPlayer);
    EXPECT_TRUE(engine.isDebugBuild);
    EXPECT_EQ(engine.testNetworkTimeoutSeconds, 1.5);
    EXPECT_EQ(VersionUrl::Url, "http://127.0.0.1:9000/zub");
    EXPECT_TRUE(fs::is_directory(settings.persistentDataFolder));
    // The 64 digits "b" stand for 32 bytes of 0xbb. Turning the verifier's key back into text
    // shows that those bytes arrived; `value()` throws when no key was set.
    EXPECT_EQ(platform::hotupdate::ToHex(platform::hotupdate::AssemblyVerifier::TrustedPublicKey().value()),
              std::string(64, 'b'));

    // Without these resets, later tests in the same process would see this test's folders, version
    // root and key. The checks above are EXPECTs, which do not end the test when they fail, so a
    // mismatch there still leads here.
    EngineSettings::ResetForTests();
    VersionUrl::ResetForTests();
    platform::hotupdate::AssemblyVerifier::ResetForTests();
    fs::remove_all(pattern);
}

}  // namespace
