#pragma once

#include <functional>
#include <optional>

#include "java/JavaProxy.h"

namespace Brul::SDKFramework::Aot::Android {

// The logging message callback of the bridge's first handle, a proxy for
// "com.brulgame.unitysdk.IMessageCallback": callCScriptFunc writes a line,
// the other operations do nothing. Runs on the Java side's thread.
class AotMessageCallBack : public platform::java::JavaProxy {
public:
    AotMessageCallBack();

    const std::function<void(bool)>& GetOnInitComplete() const { return _onInitComplete; }
    // Stores the handler; runs it at once with a cached result, if any.
    void SetOnInitComplete(std::function<void(bool)> handler);

    std::any Invoke(const std::string& method, const std::vector<std::any>& args) override;

private:
    std::function<void(bool)> _onInitComplete;
    std::optional<bool> _cachedInitResult;
};

}  // namespace Brul::SDKFramework::Aot::Android
