#include "SDKFramework/Aot/Android/AotMessageCallBack.h"

#include "SDKFramework/Aot/Android/MessageCallBack.h"
#include "engine/Log.h"

namespace Brul::SDKFramework::Aot::Android {

AotMessageCallBack::AotMessageCallBack() : JavaProxy(MessageCallBack::CallbackInterface) {}

void AotMessageCallBack::SetOnInitComplete(std::function<void(bool)> handler) {
    _onInitComplete = std::move(handler);
    if (_onInitComplete && _cachedInitResult) {
        bool result = *_cachedInitResult;
        _cachedInitResult.reset();
        _onInitComplete(result);
    }
}

std::any AotMessageCallBack::Invoke(const std::string& method, const std::vector<std::any>& args) {
    if (method != "callCScriptFunc")
        return {};
    auto [hashCode, message] = MessageCallBack::MessageOf(args);
    platform::engine::Log::Info(
        MessageCallBack::LogLineOf("AotMessageCallBack的消息处理回调: hashCode=", hashCode, message));
    return {};
}

}  // namespace Brul::SDKFramework::Aot::Android
