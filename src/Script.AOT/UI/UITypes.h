#pragma once

namespace platform::reflection {
class Module;
}

namespace Qel::UI {

// Registers the start-up layer's UI components with reflection, so that
// templates create them by type name: "Qel.UI.MessagePanel",
// "Qel.UI.UISplashScreen", "Qel.UI.UIAutoFit". The engine's UI
// components they use are registered by platform::engine::RegisterUiTypes.
// Raises reflection::ReflectionError when the module already has the names.
// Main thread.
void RegisterUiTypes(platform::reflection::Module& module);

}  // namespace Qel::UI
