#include "SDKFramework/Aot/Android/MessageCallBack.h"

#include "SDKFramework/Aot/Core/SDKLocalEventMgr.h"
#include "engine/Log.h"

namespace Brul::SDKFramework::Aot::Android {

std::pair<int, std::optional<std::string>> MessageCallBack::MessageOf(const std::vector<std::any>& args) {
    int hashCode = args.size() > 0 ? std::any_cast<int>(args[0]) : 0;
    const auto* message = args.size() > 1 ? std::any_cast<std::string>(&args[1]) : nullptr;
    return {hashCode, message ? std::optional(*message) : std::nullopt};
}

std::string MessageCallBack::LogLineOf(const char* prefix, int hashCode,
                                       const std::optional<std::string>& message) {
    return prefix + std::to_string(hashCode) + " message=" + message.value_or("");
}

MessageCallBack::MessageCallBack() : JavaProxy(CallbackInterface) {}

std::any MessageCallBack::Invoke(const std::string& method, const std::vector<std::any>& args) {
    if (method != "callCScriptFunc")
        return {};
    auto [hashCode, message] = MessageOf(args);
    platform::engine::Log::Info(LogLineOf("Android发给Unity的消息处理回调: hashCode=", hashCode, message));
    SDKLocalEventMgr::Send<std::optional<std::string>>(hashCode, std::move(message));
    return {};
}

}  // namespace Brul::SDKFramework::Aot::Android
