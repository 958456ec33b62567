/*
 * Connects the hot-update code's input adapter to this layer through reflection, as its type is
 * known only by name. Register finds the type, checks its three methods and passes ShowKeyboard to
 * the adapter's own static Register. The adapter can then call ShowKeyboard with a field, which
 * records that field and the adapter component on the same object. HideKeyboard clears this pair
 * but keeps the type and method handles.
 */
#include "Script.AOT/UI/WXInputFieldAdapter.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "reflection/Module.h"
#include "reflection/Registry.h"
#include "reflection/Type.h"

using platform::engine::Log;

namespace {

constexpr std::string_view AdapterTypeName = "Qel_InputFieldAdapter";

}  // namespace

void WXInputFieldAdapter::Register() {
    Log::Info("[WXInputFieldAdapter] Register 开始");
    // Forgets an earlier result first, so a search that finds nothing ends with no type.
    _adapterType = nullptr;
    for (const auto* module : platform::reflection::Registry::Modules()) {
        _adapterType = module->FindType(AdapterTypeName);
        if (_adapterType) {
            Log::Info("[WXInputFieldAdapter] 在程序集 " + module->Name() + " 中找到 Qel_InputFieldAdapter");
            // The first module holding the name wins; later ones are not searched.
            break;
        }
    }
    if (!_adapterType) {
        Log::Error("[WXInputFieldAdapter] 找不到 Qel_InputFieldAdapter 类型");
        return;
    }
    // All three methods are looked up before the adapter is called, so an incomplete adapter never
    // receives the action.
    const auto* notifyInput = _adapterType->FindMethod("NotifyInput", false);
    const auto* notifyDone = _adapterType->FindMethod("NotifyDone", false);
    if (!notifyInput) {
        Log::Error("[WXInputFieldAdapter] 找不到 NotifyInput 方法");
        return;
    }
    if (!notifyDone) {
        Log::Error("[WXInputFieldAdapter] 找不到 NotifyDone 方法");
        return;
    }
    const auto* registerMethod = _adapterType->FindMethod("Register", true);
    if (!registerMethod) {
        Log::Error("[WXInputFieldAdapter] 找不到 Register 静态方法");
        return;
    }
    // The empty first argument stands for the instance, since the method is static. The second
    // parameter gets an empty std::any, meaning no action.
    registerMethod->Invoke({}, {ShowKeyboardAction(&WXInputFieldAdapter::ShowKeyboard), std::any()});
    // Stored only after the adapter's Register has returned; an error raised there leaves both
    // handles unchanged.
    _notifyInputMethod = notifyInput;
    _notifyDoneMethod = notifyDone;
    Log::Info("[WXInputFieldAdapter] Register 完成");
}

void WXInputFieldAdapter::ShowKeyboard(platform::engine::Ref<platform::engine::InputField> inputField) {
    std::string name = inputField ? inputField->GetGameObject().GetName() : std::string();
    Log::Info("[WXInputFieldAdapter] ShowKeyboard, inputField=" + name);
    // Without a known type or a field there is no adapter to look up, and the current adapter
    // becomes null.
    _currentAdapter =
        _adapterType && inputField ? inputField->GetGameObject().GetComponent(*_adapterType) : nullptr;
    _currentInputField = inputField;
    Log::Info(std::string("[WXInputFieldAdapter] _currentAdapter=") + (_currentAdapter ? "found" : "null"));
    // This build has no host keyboard to call.
    Log::Warning("[WXInputFieldAdapter] 平台未定义，键盘接口未调用");
}

void WXInputFieldAdapter::HideKeyboard() {
    Log::Info("[WXInputFieldAdapter] HideKeyboard");
    _currentAdapter = nullptr;
    _currentInputField = nullptr;
}

void WXInputFieldAdapter::ResetForTests() {
    _adapterType = nullptr;
    _currentAdapter = nullptr;
    _currentInputField = nullptr;
    _notifyInputMethod = nullptr;
    _notifyDoneMethod = nullptr;
}
