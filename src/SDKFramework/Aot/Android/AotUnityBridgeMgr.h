#pragma once

#include <memory>
#include <optional>
#include <string>

#include "java/JavaObject.h"
#include "java/JavaProxy.h"

namespace Brul::SDKFramework::Aot::Android {

// Holds the two handles on the Java bridge object
// "com.brulgame.unitysdk.UnityBridge": the first, opened when the manager is
// first used, with the logging callback; the second, opened by
// InitUnityBridge, with the callback that relays messages to the SDK event
// relay. Both stay open for the process. Main thread; opening raises the
// Java side's errors (platform::java::JavaError) and logs nothing.
class AotUnityBridgeMgr {
public:
    // A proxy for "com.brulgame.unitysdk.base.IPlugin", without operations.
    class IPlugin : public platform::java::JavaProxy {
    public:
        IPlugin() : JavaProxy("com.brulgame.unitysdk.base.IPlugin") {}
        std::any Invoke(const std::string&, const std::vector<std::any>&) override { return {}; }
    };

    // The one manager, created and stored on first read, then InitSelf run.
    // When that InitSelf fails the error reaches the caller and the manager
    // stays stored, its first handle unopened.
    static const std::shared_ptr<AotUnityBridgeMgr>& Instance();

    // Opens the first handle with a new logging callback.
    void InitSelf();
    // Opens the second handle with a new relaying callback.
    void InitUnityBridge();

    // The plugin of that name through the first / second handle; empty when
    // the handle is not open or the Java side has none.
    platform::java::JavaObject AotGetPluginObj(const std::string& pluginName) const;
    platform::java::JavaObject GetPluginObj(const std::string& pluginName) const;

    // Test-only: forgets the manager.
    static void ResetForTests();

private:
    template <class Callback>
    static void Open(std::optional<platform::java::JavaClass>& bridgeClass,
                     platform::java::JavaObject& bridgeObj);

    std::optional<platform::java::JavaClass> aotUnityBridgeClass;
    platform::java::JavaObject aotUnityBridgeObj;
    std::optional<platform::java::JavaClass> UnityBridgeClass;
    platform::java::JavaObject UnityBridgeObj;

    static inline std::shared_ptr<AotUnityBridgeMgr> _instance;
};

}  // namespace Brul::SDKFramework::Aot::Android
