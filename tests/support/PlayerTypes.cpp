/*
 * Rebuilds the type registry from empty; the reset has to come first, so that repeated calls leave
 * one module and not a pile of them.
 */
#include "support/PlayerTypes.h"

#include "Script.AOT/UI/UITypes.h"
#include "Script/ScriptTypes.h"
#include "engine/UiTypes.h"
#include "reflection/Registry.h"

namespace test_support {

void RegisterPlayerTypes(const std::string& moduleName) {
    platform::reflection::Registry::ResetForTests();
    auto& module = platform::reflection::Registry::AddModule(moduleName);
    platform::engine::RegisterUiTypes(module);
    Qel::UI::RegisterUiTypes(module);
    RegisterScriptTypes(module);
}

}  // namespace test_support
