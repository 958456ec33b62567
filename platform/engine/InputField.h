#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/UiEvent.h"

namespace platform::engine {

// A text input on a screen element. Headless: edits come from code (tests, a
// keyboard hand-over). Main thread.
// Description field: "text": "..." (set without calling listeners).
class InputField : public Component {
public:
    // Called with the new text whenever SetText changes it.
    UiEvent<const std::string&> onValueChanged;
    // Called with the text when an edit ends (EndEdit).
    UiEvent<const std::string&> onEndEdit;

    const std::string& GetText() const { return _text; }
    // Replaces the text; calls onValueChanged when it differs from the old one.
    void SetText(std::string text);
    // Ends the edit in progress, as leaving the field does: calls onEndEdit.
    void EndEdit();

protected:
    void ApplySceneFields(const SceneFields& fields) override;

private:
    std::string _text;
};

}  // namespace platform::engine
