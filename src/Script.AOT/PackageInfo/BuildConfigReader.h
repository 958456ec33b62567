#pragma once

#include <optional>

#include "Script.AOT/PackageInfo/GameInfoStruct.h"

namespace Qel {

// Reads the packaged build configuration, the resource "buildconfig", once and keeps it for the process.
// Main thread only; blocks on the resource read; unsynchronised.
class BuildConfigReader {
public:
    BuildConfigReader() = delete;

    // The build configuration, read on the first successful call and cached. Raises BuildConfigException
    // "buildconfig.json 不存在，请确保打包流程正确执行" when the resource is missing, and
    // "解析 buildconfig.json 失败: " + the mapper's message, with the mapper's JsonException as nested cause,
    // when the text is not a build configuration (empty text included). A failure is not cached: the next
    // call reads the resource again.
    static GameInfoStruct GetBuildConfig();
    // GetBuildConfig().UseFlatBundle; raises the same errors.
    static bool GetUseFlatBundle();

    // Test-only: forgets the cached configuration.
    static void ResetForTests();

private:
    static std::optional<GameInfoStruct> _cachedConfig;
};

// Reads the resource "buildconfig" without cache: none when it is missing. Raises the mapper's
// JsonException, unchanged, when the text is not a build configuration (empty text included). Main
// thread; blocks on the resource read.
std::optional<GameInfoStruct> ReadBuildConfigResource();

}  // namespace Qel
