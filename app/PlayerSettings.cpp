#include "app/PlayerSettings.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "Script/Start/VersionUrl.h"
#include "app/ExitCode.h"
#include "hotupdate/AssemblySignature.h"
#include "hotupdate/AssemblyVerifier.h"
#include "java/JavaVm.h"

namespace {

constexpr const char* ExitCodesHelp = R"(Exit codes:
  0  asked to quit (SIGINT, SIGTERM, the end of the terminal's input, or the game)
  1  it could not start (unusable settings or packaged resources; the reason on standard error)
  2  the command line is not understood
  3  without a terminal: the boot ended before the hand-over (the reason on standard error)
Without a terminal nobody can answer a dialog: the player says so on standard error and waits on.)";

// The folder of the running executable; the packaged folders lie beside it.
std::filesystem::path ExecutableFolder() {
    std::error_code unreadable;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", unreadable);
    return unreadable ? std::filesystem::current_path() : executable.parent_path();
}

}  // namespace

std::optional<std::filesystem::path> DefaultPersistentDataFolder() {
    if (const char* dataHome = std::getenv("XDG_DATA_HOME");
        dataHome && std::filesystem::path(dataHome).is_absolute())
        return std::filesystem::path(dataHome) / VersionUrl::Identifier;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / VersionUrl::Identifier;
    return std::nullopt;
}

std::optional<PlayerSettings> PlayerSettings::FromCommandLine(int argc, const char* const argv[],
                                                              int& exitCode) {
    PlayerSettings settings;
    auto packaged = ExecutableFolder();
    settings.resourcesFolder = packaged / "resources";
    settings.assetsFolder = packaged / "assets";
    auto dataFolder = DefaultPersistentDataFolder();
    settings.versionRoot = VersionUrl::Url;
    std::string platformName = platform::engine::ToString(settings.platform);
    double timeout = 0;
    std::string publicKey;
    std::string classPath;

    CLI::App app{"The player: loads the first scene and runs the frame loop until asked to quit."};
    app.footer(ExitCodesHelp);
    app.add_option("--resources", settings.resourcesFolder, "Packaged resources folder")
        ->capture_default_str();
    app.add_option("--assets", settings.assetsFolder, "Packaged read-only assets folder")
        ->capture_default_str();
    auto* data =
        app.add_option("--data", settings.persistentDataFolder,
                       "Writable persistent data folder (default: " +
                           (dataFolder ? dataFolder->string() : std::string("none, $HOME is not set")) + ")");
    app.add_option("--version-root", settings.versionRoot, "Root address of the version files")
        ->capture_default_str();
    app.add_option("--platform", platformName, "Running platform: Android, iOS, WebGL or Linux")
        ->capture_default_str()
        ->check([](const std::string& name) {
            return platform::engine::ParseRuntimePlatform(name) ? std::string() : "not a platform: " + name;
        });
    app.add_flag("--debug-build", settings.debugBuild, "Run as a debug (development) build");
    auto* testTimeout = app.add_option("--test-network-timeout", timeout,
                                       "Test only: timeout of the launcher's requests, in seconds")
                            ->check(CLI::PositiveNumber);
    auto* key = app.add_option("--hotupdate-public-key", publicKey,
                               "Ed25519 public key (64 hex digits) hot-update images must be signed with "
                               "(default: the build's HOTUPDATE_PUBLIC_KEY; "
                               "a build without one trusts no key)")
                    ->check([](const std::string& text) {
                        try {
                            platform::hotupdate::ParsePublicKeyHex(text);
                            return std::string();
                        } catch (const std::invalid_argument&) {
                            return std::string("not 64 hex digits: ") + text;
                        }
                    });
    auto* javaClassPath =
        app.add_option("--java-class-path", classPath,
                       "Java class path of the channel SDK, entries separated by ':' (with --platform "
                       "Android: starts a Java VM for the SDK bridge; without it the SDK manager falls back "
                       "to its do-nothing SDK)");
    try {
        app.parse(argc, argv);
        if (data->count() == 0) {
            if (!dataFolder)
                throw CLI::RequiredError("--data (no $HOME to choose a default)");
            settings.persistentDataFolder = *dataFolder;
        }
    } catch (const CLI::ParseError& error) {
        exitCode =
            app.exit(error) == 0 ? static_cast<int>(ExitCode::Quit) : static_cast<int>(ExitCode::UsageError);
        return std::nullopt;
    }
    settings.platform = *platform::engine::ParseRuntimePlatform(platformName);
    if (testTimeout->count() > 0)
        settings.testNetworkTimeoutSeconds = timeout;
    if (key->count() > 0)
        settings.hotUpdatePublicKey = publicKey;
    if (javaClassPath->count() > 0)
        settings.javaClassPath = classPath;
    exitCode = 0;
    return settings;
}

void PlayerSettings::Apply() const {
    std::filesystem::create_directories(persistentDataFolder);
    auto& engine = platform::engine::EngineSettings::Current();
    engine.resourcesFolder = resourcesFolder;
    engine.streamingAssetsFolder = assetsFolder;
    engine.persistentDataFolder = persistentDataFolder;
    engine.platform = platform;
    engine.isDebugBuild = debugBuild;
    engine.testNetworkTimeoutSeconds = testNetworkTimeoutSeconds;
    VersionUrl::OverrideUrl(versionRoot);
    if (hotUpdatePublicKey)
        platform::hotupdate::AssemblyVerifier::SetTrustedPublicKey(*hotUpdatePublicKey);
    if (javaClassPath && platform == platform::engine::RuntimePlatform::Android)
        platform::java::JavaVm::Start({*javaClassPath});
}
