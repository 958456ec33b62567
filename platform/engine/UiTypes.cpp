#include "engine/UiTypes.h"

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/RectTransform.h"
#include "engine/Text.h"
#include "reflection/Module.h"

namespace platform::engine {

void RegisterUiTypes(reflection::Module& module) {
    module.AddType<RectTransform>("Engine.RectTransform").Base<Component>();
    module.AddType<Canvas>("Engine.Canvas").Base<Component>();
    module.AddType<Image>("Engine.Image").Base<Component>();
    module.AddType<Text>("Engine.Text").Base<Component>();
    module.AddType<Button>("Engine.Button").Base<Component>();
    module.AddType<InputField>("Engine.InputField").Base<Component>();
}

}  // namespace platform::engine
