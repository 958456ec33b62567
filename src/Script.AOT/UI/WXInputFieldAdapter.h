#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/Component.h"
#include "engine/InputField.h"
#include "engine/Ref.h"

namespace platform::reflection {
class Method;
class Type;
}  // namespace platform::reflection

// The start-up layer's side of the keyboard hand-over for mini-game hosts: the
// hot-update code calls Register, which finds its adapter type
// "Qel_InputFieldAdapter" by name and hands it the show-keyboard action. This
// build has no host keyboard: the action records the field and its adapter and
// says so with a warning. Main thread; writes "[WXInputFieldAdapter] " lines.
class WXInputFieldAdapter {
public:
    // What the adapter type's static Register receives as its first argument.
    using ShowKeyboardAction = std::function<void(platform::engine::Ref<platform::engine::InputField>)>;

    WXInputFieldAdapter() = delete;

    // Searches the loaded modules in load order for the adapter type, checks its
    // methods and calls its static Register(action, none). A failed look-up is
    // an error line; an ambiguous method name, a Register of another shape and
    // an error of the adapter's Register are raised to the caller.
    static void Register();

    // Test-only: forgets the adapter type, the current field and the handles.
    static void ResetForTests();

private:
    friend class WXInputFieldAdapterTestAccess;

    static void ShowKeyboard(platform::engine::Ref<platform::engine::InputField> inputField);
    static void HideKeyboard();

    static constexpr std::int32_t MaxInputLength = 200;
    static constexpr std::string_view ConfirmType = "";
    static inline const platform::reflection::Type* _adapterType = nullptr;
    static inline platform::engine::Ref<platform::engine::Component> _currentAdapter;
    static inline platform::engine::Ref<platform::engine::InputField> _currentInputField;
    static inline const platform::reflection::Method* _notifyInputMethod = nullptr;
    static inline const platform::reflection::Method* _notifyDoneMethod = nullptr;
};
