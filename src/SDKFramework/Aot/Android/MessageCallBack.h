#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "java/JavaProxy.h"

namespace Brul::SDKFramework::Aot::Android {

// The relaying message callback of the bridge's second handle, a proxy for
// "com.brulgame.unitysdk.IMessageCallback": callCScriptFunc(hashCode,
// message) writes a line and sends the event hashCode with the message (a
// std::optional<std::string>, none for a Java null) through SDKLocalEventMgr,
// on the Java side's thread; errors of
// the relay go back to the Java caller. The other operations do nothing.
class MessageCallBack : public platform::java::JavaProxy {
public:
    static constexpr const char* CallbackInterface = "com.brulgame.unitysdk.IMessageCallback";

    MessageCallBack();

    // The (hashCode, message) of a callCScriptFunc call; none for a null message.
    static std::pair<int, std::optional<std::string>> MessageOf(const std::vector<std::any>& args);
    // The callback's log line: `prefix`, the hashCode, " message=" and the
    // message (nothing for none).
    static std::string LogLineOf(const char* prefix, int hashCode, const std::optional<std::string>& message);

    std::any Invoke(const std::string& method, const std::vector<std::any>& args) override;
};

}  // namespace Brul::SDKFramework::Aot::Android
