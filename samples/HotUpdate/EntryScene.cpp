// The sample hot-update module: the entry component "EntryScene" (no namespace). It reports that it has
// started, waits until the boot's main catalog load has an outcome in the local store, publishes
// "GameInitSucc", on the Android platform tours the channel SDK bridge (SdkDemo.h), and asks the player to
// quit.

#include <cstdint>
#include <string>

#include "Script.AOT/Event/AOTEventCenter.h"
#include "Script.AOT/LocalSave/LocalStorage.h"
#include "Script.AOT/Msg/H2AMsg.h"
#include "SdkDemo.h"
#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/FrameWait.h"
#include "engine/Log.h"
#include "engine/Task.h"
#include "hotupdate/HotUpdateModuleAbi.h"
#include "reflection/Module.h"

namespace {

using AOT::LocalSave::LocalStorage;
using platform::engine::Log;

// The sample content's main catalog; its state is 0 while it loads, then 1 (loaded) or -1 (failed).
constexpr const char* MainCatalogLoadedKey = "CatalogLoaded_Catalog_Main";

class EntryScene : public platform::engine::Component {
protected:
    void Awake() override { Log::Info("[EntryScene] 热更新入口已启动"); }

    // The first frame comes after the hand-over, so the start-up layer's subscriptions are in place.
    void Start() override { StartCoroutine(WaitForMainCatalog()); }

private:
    static std::int32_t MainCatalogState() { return LocalStorage::GetInt(MainCatalogLoadedKey, 0); }

    platform::engine::Task<> WaitForMainCatalog() {
        co_await platform::engine::WaitUntil([] { return MainCatalogState() != 0; });
        Log::Info(std::string("[EntryScene] ") + MainCatalogLoadedKey + " = " +
                  std::to_string(MainCatalogState()));
        AOT::AOTEventCenter::Publish(AOT::H2AMsg::GameInitSucc);
        if (platform::engine::Application::GetPlatform() == platform::engine::RuntimePlatform::Android) {
            Log::Info("[EntryScene] 已发布 GameInitSucc");
            co_await RunSdkDemo();
            Log::Info("[EntryScene] SDK 示例到此结束");
        } else {
            Log::Info("[EntryScene] 已发布 GameInitSucc，示例到此结束");
        }
        platform::engine::Application::Quit();
    }
};

void RegisterTypes(platform::reflection::Module& module) {
    module.AddType<EntryScene>("EntryScene").Base<platform::engine::Component>();
}

}  // namespace

extern "C" const platform::hotupdate::HotUpdateModuleInfo* HotUpdateModuleMain() {
    static const platform::hotupdate::HotUpdateModuleInfo info{platform::hotupdate::HotUpdateAbiVersion,
                                                               "HotUpdate", "1.0.0", &RegisterTypes};
    return &info;
}
