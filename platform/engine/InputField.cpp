#include "engine/InputField.h"

#include <utility>

#include "engine/UiFieldReader.h"

namespace platform::engine {

void InputField::SetText(std::string text) {
    if (text == _text)
        return;
    _text = std::move(text);
    // A copy: a listener may set the text again.
    std::string changed = _text;
    onValueChanged.Invoke(changed);
}

void InputField::EndEdit() {
    std::string ended = _text;
    onEndEdit.Invoke(ended);
}

void InputField::ApplySceneFields(const SceneFields& fields) {
    detail::ReadField(fields, "text", _text);
}

}  // namespace platform::engine
