// A hot-update module for the tests, built as a shared object in variants:
// HOTUPDATE_TEST_MODULE_THROWS fails its registration, HOTUPDATE_TEST_MODULE_OLD_ABI
// declares another ABI version.
#include <stdexcept>

#include "engine/Component.h"
#include "engine/Log.h"
#include "hotupdate/HotUpdateModuleAbi.h"
#include "reflection/Module.h"

namespace {

using platform::engine::Component;
using platform::engine::Log;

class EntryScene : public Component {
protected:
    void Awake() override { Log::Info("EntryScene.Awake"); }
};

// The same short name in a namespace: "Game.EntryScene".
class GameEntryScene : public Component {
protected:
    void Awake() override { Log::Info("Game.EntryScene.Awake"); }
};

void RegisterTypes(platform::reflection::Module& module) {
    module.AddType<EntryScene>("EntryScene").Base<Component>();
#ifdef HOTUPDATE_TEST_MODULE_THROWS
    throw std::runtime_error("the test module refuses to register");
#endif
    module.AddType<GameEntryScene>("Game.EntryScene").Base<Component>();
}

}  // namespace

extern "C" const platform::hotupdate::HotUpdateModuleInfo* HotUpdateModuleMain() {
#ifdef HOTUPDATE_TEST_MODULE_OLD_ABI
    constexpr auto AbiVersion = platform::hotupdate::HotUpdateAbiVersion + 1;
#else
    constexpr auto AbiVersion = platform::hotupdate::HotUpdateAbiVersion;
#endif
    static const platform::hotupdate::HotUpdateModuleInfo info{AbiVersion, "HotUpdate", "1.2.3",
                                                               &RegisterTypes};
    return &info;
}
