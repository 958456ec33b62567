#pragma once

#include <gtest/gtest.h>

#include <any>
#include <string>

#include "SDKFramework/Aot/Android/AndroidTypes.h"
#include "SDKFramework/Aot/Android/AotUnityBridgeMgr.h"
#include "SDKFramework/Aot/Core/CoreTypes.h"
#include "SDKFramework/Aot/Core/SDKLocalEventMgr.h"
#include "SDKFramework/Aot/Core/SDKUtility.h"
#include "SDKFramework/Aot/Core/SingletonMgr.h"
#include "java/JavaTestVm.h"
#include "reflection/Registry.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace Brul::SDKFramework::Aot::Android {

// A clean Android set-up: the SDK types registered, the Java stand-in with
// the plugins named, no bridge manager yet, no forwarder.
class AndroidFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::java::StartTestVm();
        ResetJava("Device,Func,SDK,Other");
        AotUnityBridgeMgr::ResetForTests();
        SDKLocalEventMgr::Clear();
        SDKUtility::Reflection::ResetForTests();
        SingletonMgr::ResetForTests();
        platform::reflection::Registry::ResetForTests();
        RegisterCoreTypes(platform::reflection::Registry::AddModule("BrulSDK.Aot.Core"));
        RegisterAndroidTypes(platform::reflection::Registry::AddModule("BrulSDK.Aot.Android"));
    }
    void TearDown() override {
        SingletonMgr::Release();
        SingletonMgr::ResetForTests();
        SDKLocalEventMgr::Clear();
        AotUnityBridgeMgr::ResetForTests();
        SDKUtility::Reflection::ResetForTests();
        platform::reflection::Registry::ResetForTests();
    }

    static void ResetJava(const std::string& plugins, bool failGetInstance = false) {
        Bridge().CallStatic("reset", {plugins, failGetInstance});
    }
    static platform::java::JavaClass Bridge() {
        return platform::java::JavaClass("com.brulgame.unitysdk.UnityBridge");
    }
    // The calls the Java side recorded since the last look.
    static std::string TakeCalls() {
        std::string calls = Bridge().CallStatic<std::string>("calls", {});
        Bridge().CallStatic("clearCalls", {});
        return calls;
    }
    // Sends from a Java thread; the text of what the callback threw, or "".
    // An empty `message` sends null.
    static std::string SendFromJava(int hashCode, std::any message) {
        return Bridge().CallStatic<std::string>("sendFromThread", {hashCode, std::move(message)});
    }

    platform::engine::EngineTestScope scope;
    platform::engine::LogCapture log;
};

}  // namespace Brul::SDKFramework::Aot::Android
