/*
 * Turns the packaged "buildconfig" text into a GameInfoStruct by two routes. GetBuildConfig fills
 * _cachedConfig on first success and wraps mapper errors in BuildConfigException, while
 * ReadBuildConfigResource skips the cache and lets JsonException through. Both parse with
 * ParseBuildConfig, so they reject the same texts.
 */
#include "Script.AOT/PackageInfo/BuildConfigReader.h"

#include <exception>
#include <string>

#include "Script.AOT/PackageInfo/BuildConfigException.h"
#include "engine/JsonUtility.h"
#include "engine/Resources.h"

namespace Qel {

namespace {

constexpr const char* BuildConfigResource = "buildconfig";

// A value record: text that holds no JSON value is as broken as text that is not JSON.
GameInfoStruct ParseBuildConfig(const std::string& text) {
    auto config = platform::engine::JsonUtility::FromJson<GameInfoStruct>(text);
    if (!config)
        throw platform::engine::JsonException("the text holds no JSON value");
    return *config;
}

}  // namespace

std::optional<GameInfoStruct> BuildConfigReader::_cachedConfig;

GameInfoStruct BuildConfigReader::GetBuildConfig() {
    if (_cachedConfig)
        return *_cachedConfig;
    auto text = platform::engine::Resources::LoadText(BuildConfigResource);
    if (!text)
        throw BuildConfigException("buildconfig.json 不存在，请确保打包流程正确执行");
    try {
        // Assigned only after parsing has succeeded, so a failure leaves the cache empty.
        _cachedConfig = ParseBuildConfig(*text);
    } catch (const platform::engine::JsonException& error) {
        // Has to run inside the handler: std::throw_with_nested attaches the exception being
        // handled at that moment.
        std::throw_with_nested(
            BuildConfigException(std::string("解析 buildconfig.json 失败: ") + error.what()));
    }
    return *_cachedConfig;
}

bool BuildConfigReader::GetUseFlatBundle() {
    return GetBuildConfig().UseFlatBundle;
}

void BuildConfigReader::ResetForTests() {
    _cachedConfig.reset();
}

std::optional<GameInfoStruct> ReadBuildConfigResource() {
    // A missing resource is an ordinary result here, not an error as in GetBuildConfig.
    auto text = platform::engine::Resources::LoadText(BuildConfigResource);
    if (!text)
        return std::nullopt;
    return ParseBuildConfig(*text);
}

}  // namespace Qel
