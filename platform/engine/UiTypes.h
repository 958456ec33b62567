#pragma once

namespace platform::reflection {
class Module;
}

namespace platform::engine {

// Registers the UI components with reflection, so that scenes and templates
// create them by type name: "Engine.RectTransform", "Engine.Canvas",
// "Engine.Image", "Engine.Text", "Engine.Button", "Engine.InputField". Call
// once per module (the player's, or a test's after a registry reset); raises
// reflection::ReflectionError when the module already has these names.
// Main thread.
void RegisterUiTypes(reflection::Module& module);

}  // namespace platform::engine
