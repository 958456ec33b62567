#include "Script.AOT/UI/UITypes.h"

#include "Script.AOT/UI/MessagePanel.h"
#include "reflection/Module.h"

namespace Qel::UI {

void RegisterUiTypes(platform::reflection::Module& module) {
    module.AddType<MessagePanel>("Qel.UI.MessagePanel").Base<platform::engine::Component>();
}

}  // namespace Qel::UI
