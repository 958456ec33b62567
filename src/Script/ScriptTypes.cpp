/*
 * Binds the names "GameLauncher" and "DefaultBg" to their component types, both based on the
 * engine's Component.
 */
#include "Script/ScriptTypes.h"

#include "Script/Start/GameLauncher.h"
#include "Script/UI/DefaultBg.h"
#include "reflection/Module.h"

void RegisterScriptTypes(platform::reflection::Module& module) {
    module.AddType<GameLauncher>("GameLauncher").Base<platform::engine::Component>();
    module.AddType<DefaultBg>("DefaultBg").Base<platform::engine::Component>();
}
