// A hot-update module for the launcher's tests, built as a shared object in variants:
// BOOT_TEST_MODULE_NAMESPACED registers the entry only as "Game.EntryScene", BOOT_TEST_MODULE_NO_ENTRY
// registers no entry at all.
#include "engine/Component.h"
#include "engine/Log.h"
#include "hotupdate/HotUpdateModuleAbi.h"
#include "reflection/Module.h"

namespace {

using platform::engine::Component;

class EntryScene : public Component {
protected:
    void Awake() override { platform::engine::Log::Info("EntryScene.Awake"); }
};

void RegisterTypes(platform::reflection::Module& module) {
#if defined(BOOT_TEST_MODULE_NAMESPACED)
    module.AddType<EntryScene>("Game.EntryScene").Base<Component>();
#elif defined(BOOT_TEST_MODULE_NO_ENTRY)
    module.AddType<EntryScene>("StartScene").Base<Component>();
#else
    module.AddType<EntryScene>("EntryScene").Base<Component>();
#endif
}

}  // namespace

extern "C" const platform::hotupdate::HotUpdateModuleInfo* HotUpdateModuleMain() {
    static const platform::hotupdate::HotUpdateModuleInfo info{platform::hotupdate::HotUpdateAbiVersion,
                                                               "HotUpdate", "2.0.1", &RegisterTypes};
    return &info;
}
