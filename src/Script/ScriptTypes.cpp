#include "Script/ScriptTypes.h"

#include "Script/Start/GameLauncher.h"
#include "reflection/Module.h"

void RegisterScriptTypes(platform::reflection::Module& module) {
    module.AddType<GameLauncher>("GameLauncher").Base<platform::engine::Component>();
}
