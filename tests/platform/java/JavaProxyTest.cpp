/*
 * Checks the opposite direction, Java calling into C++ through a proxy object that implements a
 * Java interface. A test hands a Callback to the bridge, then sendFromThread makes a Java thread
 * call it, and the recorded lines and thread ids show what arrived. The text sendFromThread
 * returns is the error the callback raised, or empty when there was none.
 */
#include "java/JavaProxy.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "java/JavaError.h"
#include "java/JavaTestVm.h"

namespace platform::java {

namespace {

class Callback : public JavaProxy {
public:
    Callback() : JavaProxy("com.brulgame.unitysdk.IMessageCallback") {}
    std::any Invoke(const std::string& method, const std::vector<std::any>& args) override {
        // Invoke runs on a Java thread. The tests read the vectors without this lock, which works
        // because sendFromThread returns the outcome of the callbacks and so comes back after they
        // ran.
        std::lock_guard lock(mutex);
        std::string line = method;
        for (auto& arg : args) {
            // Builds one line per call: callCScriptFunc with -5 and a missing text becomes
            // "callCScriptFunc -5 null". An argument of another type adds nothing to the line.
            if (auto* number = std::any_cast<int>(&arg))
                line += " " + std::to_string(*number);
            else if (auto* text = std::any_cast<std::string>(&arg))
                line += " " + *text;
            else if (!arg.has_value())
                line += " null";
        }
        calls.push_back(line);
        threads.push_back(std::this_thread::get_id());
        // The throw comes after the recording, so a failing call is still listed in calls.
        if (fail)
            throw std::runtime_error("callback failed");
        return {};
    }
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
    bool fail = false;
};

class JavaProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartTestVm();
        Bridge().CallStatic("reset", {std::string(""), false});
    }
    static JavaClass Bridge() { return JavaClass("com.brulgame.unitysdk.UnityBridge"); }
};

TEST_F(JavaProxyTest, JavaCallsReachTheProxyOnTheJavaThread) {
    auto callback = std::make_shared<Callback>();
    JavaObject bridge = Bridge().CallStatic<JavaObject>("getInstance", {});
    // The cast is needed because std::any matches exact types: one holding a shared_ptr to
    // Callback cannot be read as a shared_ptr to JavaProxy.
    bridge.Call("setMessageCallback", {std::static_pointer_cast<JavaProxy>(callback)});
    // One sendFromThread leads to three callbacks in a fixed order, so the two sends here must
    // leave six lines.
    EXPECT_EQ(Bridge().CallStatic<std::string>("sendFromThread", {-5, std::string("中文")}), "");
    EXPECT_EQ(Bridge().CallStatic<std::string>("sendFromThread", {3, std::any()}), "");
    EXPECT_EQ(
        callback->calls,
        (std::vector<std::string>{"callCScriptFunc -5 中文", "sendMessageToLua -5 中文", "releaseFunction -5",
                                  "callCScriptFunc 3 null", "sendMessageToLua 3 null", "releaseFunction 3"}));
    for (auto id : callback->threads)
        EXPECT_NE(id, std::this_thread::get_id());
    // The same Java object each time.
    EXPECT_TRUE(
        JavaVm::Env()->IsSameObject(callback->GetJavaObject().Get(), callback->GetJavaObject().Get()));
}

TEST_F(JavaProxyTest, ErrorsGoBackToTheJavaCaller) {
    auto callback = std::make_shared<Callback>();
    callback->fail = true;
    Bridge()
        .CallStatic<JavaObject>("getInstance", {})
        .Call("setMessageCallback", {std::static_pointer_cast<JavaProxy>(callback)});
    // The C++ exception crosses into Java, where the caller catches it, and its message comes back
    // as the return value.
    EXPECT_EQ(Bridge().CallStatic<std::string>("sendFromThread", {1, std::string("x")}), "callback failed");
}

TEST_F(JavaProxyTest, UnknownInterfaceRaises) {
    class Missing : public JavaProxy {
    public:
        Missing() : JavaProxy("com.brulgame.unitysdk.Missing") {}
        std::any Invoke(const std::string&, const std::vector<std::any>&) override { return {}; }
    };
    // The expression both constructs the proxy and asks for its Java object, so the test accepts
    // the error from either step.
    EXPECT_THROW(std::make_shared<Missing>()->GetJavaObject(), JavaError);
}

}  // namespace

}  // namespace platform::java
