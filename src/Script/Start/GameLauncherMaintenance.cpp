// Maintenance and diagnostics beside the boot: the health notice, the bundle-cache clean-up, the catalog
// dump.

#include <algorithm>

#include <fmt/format.h>

#include "Script/Start/GameLauncher.h"
#include "content/ContentSystem.h"
#include "tween/Tween.h"

using platform::content::ContentSystem;
using platform::content::OperationStatus;

namespace {

constexpr const char* HealthNoticeRegion = "CN";
constexpr double HealthNoticeSeconds = 1.5;
constexpr std::size_t MaxPrintedKeys = 50;

}  // namespace

// The panel is shown for builds of one region and hidden for others, including when there is no
// build config. _healthNoticeFinished changes only when the panel is shown; on the other paths it
// keeps its value.
void GameLauncher::ShowHealthNotice() {
    auto config = LoadBuildConfig();
    if (!gameNotice)
        return;
    if (config && config->Region == HealthNoticeRegion) {
        _healthNoticeFinished = false;
        gameNotice->SetActive(true);
        // The launcher and the panel may be gone when the call comes.
        platform::engine::Ref<GameLauncher> self(this);
        // Unscaled time lets the notice end even while the game's time scale is zero.
        platform::tween::Tween::DelayedCall(
            HealthNoticeSeconds,
            [self] {
                if (!self)
                    return;
                if (self->gameNotice)
                    self->gameNotice->SetActive(false);
                // Set even if the panel has gone by now, so that a wait on this flag can still
                // end.
                self->_healthNoticeFinished = true;
            },
            platform::tween::TimeMode::Unscaled);
    } else {
        gameNotice->SetActive(false);
    }
}

platform::engine::Task<> GameLauncher::ClearAddressablesCache() {
    Log("开始清理本地Addressables缓存...");
    auto handle = ContentSystem::CleanBundleCacheAsync();
    co_await handle;
    if (handle.Status() == OperationStatus::Succeeded)
        Log("本地Addressables缓存清理完成");
    else
        LogError(fmt::format("清理本地Addressables缓存失败: {0}", handle.Error().value_or("")));
    // Released on success and failure alike, after the status and the error text have been read.
    handle.Release();
}

// Prints at most MaxPrintedKeys keys for each locator: with 120 keys, entries [1] to [50] are
// listed and the last line reports 70 more.
void GameLauncher::PrintCatalogContent() {
    auto locators = ContentSystem::ResourceLocators();
    if (locators.empty()) {
        Log("当前没有加载任何Catalog");
        return;
    }
    Log(fmt::format("当前已加载 {0} 个ResourceLocator", locators.size()));
    for (const auto& locator : locators) {
        Log("=== Locator: " + std::string(locator->Id()) + " ===");
        Log(fmt::format("  资源数量: {0}", locator->KeyCount()));
        for (std::size_t index = 0; index < std::min(locator->KeyCount(), MaxPrintedKeys); ++index) {
            auto key = locator->KeyAt(index);
            Log(fmt::format("  [{0}] Key: {1}", index + 1, key));
            // A key may have no locations; its own line is already printed, and the loop goes on
            // with the next key.
            auto locations = locator->Locate(key);
            if (!locations)
                continue;
            for (const auto& location : *locations) {
                Log("      - PrimaryKey: " + location.primaryKey);
                const auto& type = location.resourceType;
                // An absent type and an empty one both print as "null".
                Log("      - ResourceType: " + (type && !type->empty() ? *type : std::string("null")));
                Log(fmt::format("      - Dependencies: {0}", location.dependencyHashCode));
            }
        }
        // The test also keeps the unsigned subtraction from wrapping round when there are fewer
        // keys than the limit.
        if (locator->KeyCount() > MaxPrintedKeys)
            Log(fmt::format("  ... 还有 {0} 个资源未显示", locator->KeyCount() - MaxPrintedKeys));
    }
    Log("Catalog内容打印完成");
}
