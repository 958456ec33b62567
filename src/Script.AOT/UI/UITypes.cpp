/*
 * Maps type names to the three UI components; "Qel.UI.MessagePanel" has to be registered before
 * MessagePanel::Show, whose template names that component.
 */
#include "Script.AOT/UI/UITypes.h"

#include "Script.AOT/UI/MessagePanel.h"
#include "Script.AOT/UI/UIAutoFit.h"
#include "Script.AOT/UI/UISplashScreen.h"
#include "reflection/Module.h"

namespace Qel::UI {

void RegisterUiTypes(platform::reflection::Module& module) {
    module.AddType<MessagePanel>("Qel.UI.MessagePanel").Base<platform::engine::Component>();
    module.AddType<UISplashScreen>("Qel.UI.UISplashScreen").Base<platform::engine::Component>();
    module.AddType<UIAutoFit>("Qel.UI.UIAutoFit").Base<platform::engine::Component>();
}

}  // namespace Qel::UI
