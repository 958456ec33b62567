#pragma once

namespace platform::reflection {
class Module;
}

// Registers the start-up layer's launcher types with reflection, so that scenes create them by type name:
// "GameLauncher", "DefaultBg". Call once per module (the player's, or a test's after a registry reset);
// raises reflection::ReflectionError when the module already has the names. Main thread.
void RegisterScriptTypes(platform::reflection::Module& module);
