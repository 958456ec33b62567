// Version files, classic and flat layout.

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Script.AOT/LocalSave/LocalStorage.h"
#include "Script.AOT/PackageInfo/StartupBundleData.h"
#include "Script/Start/GameLauncher.h"
#include "engine/WhiteSpace.h"
#include "net/HttpRequest.h"
#include "net/HttpResult.h"

using AOT::LocalSave::LocalStorage;
using platform::engine::JsonException;
using platform::engine::JsonUtility;
using platform::net::HttpRequest;

namespace {

// The value is the list joined with ';', as SaveDlcCatalogNameList writes it.
constexpr const char* DlcCatalogNameListKey = "DlcCatalogNameList";

// What stands for a record that the text does not hold at all.
constexpr const char* NoRecordDescription = "the text holds no JSON value";

// An error carries no call stack in C++; its type is the nearest thing to where it came from.
std::string ErrorTypeName(const std::exception& error) {
    // The demangled name is allocated with malloc, hence std::free as the deleter. If demangling
    // fails, the raw type name is returned.
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(error).name());
}

}  // namespace

// Uses remoteVersionLink as it is now, so the version pointer has to be fetched first. With an
// empty link the address falls back to the folder above the version folders.
std::string GameLauncher::VersionFolderFileUrl(std::string_view fileName) const {
    return UrlCombine(
        {UrlCombine({UrlCombine({versionPath, GetRunPlatform(), identifier, GetBuildType(), ResPathName}),
                     remoteVersionLink}),
         std::string(fileName)});
}

// Runs in two stages: the pointer file names the version folder, then "version.txt" from that
// folder fills the launcher's fields. A request for "config.txt" may be left in
// _earlySwitchRequest for LoadGameSwitchConfig to pick up.
platform::engine::Task<> GameLauncher::LoadVersionConfig() {
    auto address = GetVersionLinkUrl();
    _stepSw.Restart();
    Log("获取底层版本指向文件：" + address);
    bool appliedBefore = false;
    co_await SendWebRequestWithRetry(address, [this, &appliedBefore](HttpRequest& request) {
        // Trimmed because a line break at the end of the file would otherwise get into every
        // address and spoil the comparison with the stored link.
        remoteVersionLink = platform::engine::TrimWhiteSpace(request.Text());
        Log("远程当前指向的版本：" + remoteVersionLink);
        // Has to come before the SetString below, after which the stored link would always equal
        // the new one.
        appliedBefore = LocalStorage::HasKey(RemoteVersionLinkKey) &&
                        LocalStorage::GetString(RemoteVersionLinkKey, "") == remoteVersionLink;
        // Made durable by the save after "version.txt".
        LocalStorage::SetString(RemoteVersionLinkKey, remoteVersionLink);
    });

    address = VersionFolderFileUrl("version.txt");
    Log("获取远程配置文件：" + address);
    // Created before the early switch request, then handed to SendWebRequestWithRetry as its first
    // attempt, so that the two requests can overlap.
    auto versionRequest = SendVersionFileRequest(address);
    // The switches come next unless the mapper rejects "version.txt", which a folder applied before is not
    // expected to do: asking for both at once saves a round trip. A folder new to this store may hold a
    // file the mapper rejects, after which nothing more is asked for.
    if (appliedBefore)
        _earlySwitchRequest = SendVersionFileRequest(VersionFolderFileUrl("config.txt"));
    try {
        co_await SendWebRequestWithRetry(
            address,
            [this](HttpRequest& request) {
                // A text the mapper rejects ends the boot with the mapper's error.
                ApplyUpdateVersion(JsonUtility::FromJson<Qel::UpdateVersion>(request.Text()));
                Log("版本文件内容：" + request.Text());
                SaveDlcCatalogNameList();
            },
            std::move(versionRequest));
    } catch (...) {
        // Drops the early request, so no later step can take switches that belong to a failed
        // version load.
        _earlySwitchRequest.reset();
        throw;
    }
    Log(fmt::format("[耗时] 获取版本配置: {0}ms", _stepSw.ElapsedMilliseconds()));
}

// Has to follow LoadVersionConfig, which sets the version folder. Text that can't be parsed is not
// fetched again: the callback puts default switches in place and returns normally, which ends the
// retry loop.
platform::engine::Task<> GameLauncher::LoadGameSwitchConfig() {
    auto address = VersionFolderFileUrl("config.txt");
    _stepSw.Restart();
    Log("获取远程开关配置文件：" + address);
    auto switchAction = [this](HttpRequest& request) {
        // Stays as the reason when the mapper returns no record without throwing; a JSON error
        // replaces it.
        std::string failure = NoRecordDescription;
        try {
            gameSwitchConfig = JsonUtility::FromJson<Qel::GameSwitchConfig>(request.Text());
            if (gameSwitchConfig) {
                Log(fmt::format("远程开关配置加载成功: enableBugly={0}",
                                BoolText(gameSwitchConfig->enableBugly)));
                return;
            }
        } catch (const JsonException& error) {
            failure = error.what();
        }
        LogError("解析远程开关配置失败: " + failure + "，使用默认配置");
        gameSwitchConfig = Qel::GameSwitchConfig{};
    };
    // Moving it out empties the member, so the early request is used once at most.
    auto early = std::move(_earlySwitchRequest);
    if (early)
        co_await *early;
    // A failed early request isn't logged or counted as an attempt; the normal path starts with
    // its full number of tries.
    if (early && early->result == platform::net::HttpResult::Success)
        switchAction(*early);
    else
        co_await SendWebRequestWithRetry(address, switchAction);
    Log(fmt::format("[耗时] 获取远程开关配置: {0}ms", _stepSw.ElapsedMilliseconds()));
}

// One file brings the link, the version data and the switches together. A file that arrives but is
// rejected is neither fetched again nor reported to the caller: TryApplyNewVersionFile logs it,
// and here only the timing line is left out.
platform::engine::Task<> GameLauncher::LoadNewVersionConfig() {
    auto address = GetVersionLinkUrl();
    _stepSw.Restart();
    Log("获取新版版本文件：" + address);
    bool loadSuccess = false;
    co_await SendWebRequestWithRetry(address, [this, &loadSuccess](HttpRequest& request) {
        auto text = platform::engine::TrimWhiteSpace(request.Text());
        if (TryApplyNewVersionFile(text)) {
            Log("新版版本文件解析成功：" + remoteVersionLink);
            loadSuccess = true;
        }
    });
    if (loadSuccess)
        Log(fmt::format("[耗时] 获取新版版本文件: {0}ms", _stepSw.ElapsedMilliseconds()));
}

// Returns true only with a record in versionFile; on each false path it is empty, whatever the
// caller passed in.
bool GameLauncher::TryParseNewVersionFile(const std::string& content,
                                          std::optional<Qel::VersionFileData>& versionFile) {
    versionFile.reset();
    // Text that isn't a JSON object, such as a bare version name, is turned down without a
    // warning. The text must come trimmed, since even a space before '{' fails the test.
    if (content.empty() || content.front() != '{')
        return false;
    try {
        versionFile = JsonUtility::FromJson<Qel::VersionFileData>(content);
    } catch (const JsonException& error) {
        LogWarning(std::string("新版版本文件解析失败：") + error.what());
        return false;
    }
    return versionFile.has_value();
}

// All conditions are tested before the first assignment, so a rejected file leaves the launcher's
// fields and the store unchanged.
bool GameLauncher::TryApplyNewVersionFile(const std::string& content) {
    std::optional<Qel::VersionFileData> versionFile;
    if (TryParseNewVersionFile(content, versionFile) && versionFile->version &&
        versionFile->remoteVersionLink && !versionFile->remoteVersionLink->empty()) {
        remoteVersionLink = platform::engine::TrimWhiteSpace(*versionFile->remoteVersionLink);
        ApplyUpdateVersion(versionFile->version);
        // Assigned without a test, whereas ParseStartupJson keeps the switches held when its file
        // brings none.
        gameSwitchConfig = versionFile->config;
        LocalStorage::SetString(RemoteVersionLinkKey, remoteVersionLink);
        // Its save also writes out the link set just above, so the order of these two calls
        // matters.
        SaveDlcCatalogNameList();
        return true;
    }
    // Also reached when the text could not be parsed, not only when a field is missing.
    LogError("新版版本文件缺少 remoteVersionLink 或 version");
    return false;
}

// Replaces all six fields together, so an absent list clears the one held, unlike in
// ParseStartupJson. An absent record changes nothing. The version link is not part of the record
// and is set by the callers.
void GameLauncher::ApplyUpdateVersion(const std::optional<Qel::UpdateVersion>& versionData) {
    if (!versionData)
        return;
    remotePath = versionData->remotePath;
    hotUpdateDllAddress = versionData->dllAddress;
    catalogName = versionData->catalogName;
    hasCatalogDependency = versionData->hasCatalogDependency;
    dlcCatalogNameList = versionData->dlcCatalogNameList;
    metadataDllList = versionData->metadataDllList;
}

// Stores {"a", "b"} as "a;b"; an absent list and an empty one are both stored as an empty string,
// which overwrites an older list. The Save also makes durable what callers have set in the store
// before.
void GameLauncher::SaveDlcCatalogNameList() {
    std::string joined;
    if (dlcCatalogNameList)
        joined = fmt::format("{}", fmt::join(*dlcCatalogNameList, ";"));
    LocalStorage::SetString(DlcCatalogNameListKey, joined);
    LocalStorage::Save();
}

// Lets no standard exception out: errors are logged and the boot can go on with the values held.
// Parsing comes before any assignment, so malformed text changes no field.
void GameLauncher::ParseStartupJson(const std::string& json) {
    try {
        auto data = JsonUtility::FromJson<Qel::StartupBundleData>(json);
        if (!data) {
            LogError("解析startup.json失败：数据为空");
            return;
        }
        // Version and config are taken independently; a file with only one of them leaves the
        // fields of the other as they were.
        if (const auto& version = data->version) {
            remotePath = version->remotePath;
            hotUpdateDllAddress = version->dllAddress;
            catalogName = version->catalogName;
            hasCatalogDependency = version->hasCatalogDependency;
            // Only lists with entries replace the ones held.
            if (version->metadataDllList && !version->metadataDllList->empty())
                metadataDllList = version->metadataDllList;
            if (version->dlcCatalogNameList && !version->dlcCatalogNameList->empty())
                dlcCatalogNameList = version->dlcCatalogNameList;
        }
        if (data->config)
            gameSwitchConfig = data->config;
        // Saves the list now held, which is the earlier one if this file brought no entries.
        SaveDlcCatalogNameList();
        Log(fmt::format("startup.json解析完成: catalogName={0}, hasCatalogDependency={1}",
                        catalogName.value_or(""), BoolText(hasCatalogDependency)));
    } catch (const std::exception& error) {
        LogError(fmt::format("解析startup.json失败: {}\n{}", error.what(), ErrorTypeName(error)));
    }
}
