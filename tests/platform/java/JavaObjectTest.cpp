/*
 * Checks that C++ can call Java methods by name, against a bridge class in the test VM. Before
 * each test the bridge is reset; a test then goes from the static getInstance through getPlugin to
 * a plugin object and calls methods on that. The bridge logs calls as one text, which shows what
 * reached Java. Failures must come back as JavaError and leave the VM usable.
 */
#include "java/JavaObject.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "java/JavaError.h"
#include "java/JavaTestVm.h"

namespace platform::java {

namespace {

class JavaObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartTestVm();
        // The VM has to be running before a class can be looked up. After this reset getPlugin
        // finds Device and SDK, while another name such as Func gives null.
        Bridge().CallStatic("reset", {std::string("Device,SDK"), false});
    }
    static JavaClass Bridge() { return JavaClass("com.brulgame.unitysdk.UnityBridge"); }
    static std::string Calls() { return Bridge().CallStatic<std::string>("calls", {}); }
};

TEST_F(JavaObjectTest, CallsStaticAndInstanceMethodsByName) {
    JavaObject bridge = Bridge().CallStatic<JavaObject>("getInstance", {});
    ASSERT_TRUE(bridge);
    EXPECT_EQ(bridge.GetClassName(), "com.brulgame.unitysdk.UnityBridge");
    JavaObject device = bridge.Call<JavaObject>("getPlugin", {std::string("Device")});
    ASSERT_TRUE(device);
    EXPECT_EQ(device.Call<std::string>("getChannelId", {}), "channel-1");
    // The Chinese characters and the check mark take three bytes each in UTF-8, so the log below
    // matches only if text survives the way into Java and back.
    device.Call("initApp", {42, std::string("{\"k\":\"中文 ✓\"}")});
    JavaObject sdk = bridge.Call<JavaObject>("getPlugin", {std::string("SDK")});
    EXPECT_EQ(sdk.Call<int>("getPrivacyAgreeStatus", {}), 1);
    // A result may be dropped.
    sdk.Call("getName", {});
    // The getName call just above leaves no entry in the log, so the text ends with
    // getPrivacyAgreeStatus.
    EXPECT_EQ(Calls(),
              "getInstance;getPlugin(Device);getChannelId;initApp(42,{\"k\":\"中文 ✓\"});getPlugin(SDK);"
              "SDK.getPrivacyAgreeStatus");
}

TEST_F(JavaObjectTest, NullResultsGiveEmptyHandlesAndAbsentTexts) {
    JavaObject bridge = Bridge().CallStatic<JavaObject>("getInstance", {});
    EXPECT_FALSE(bridge.Call<JavaObject>("getPlugin", {std::string("Func")}));
    // An empty std::any is passed to Java as null.
    EXPECT_FALSE(bridge.Call<JavaObject>("getPlugin", {std::any()}));
    JavaObject sdk = bridge.Call<JavaObject>("getPlugin", {std::string("SDK")});
    // Asking for an optional keeps a Java null apart from an empty text; asking for a plain string
    // turns the same null into "".
    EXPECT_EQ(sdk.Call<std::optional<std::string>>("getNothing", {}), std::nullopt);
    EXPECT_EQ(sdk.Call<std::string>("getNothing", {}), "");
    EXPECT_EQ(sdk.Call<std::optional<std::string>>("getName", {}), "SDK");
}

TEST_F(JavaObjectTest, FailuresRaiseJavaError) {
    JavaObject bridge = Bridge().CallStatic<JavaObject>("getInstance", {});
    JavaObject sdk = bridge.Call<JavaObject>("getPlugin", {std::string("SDK")});
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;  // start of the error text
    };
    // Several lambdas hold sdk by reference, so the cases must run while it is alive.
    const Case cases[] = {
        {"empty handle", [] { JavaObject().Call("any", {}); }, "no Java object"},
        {"missing method", [&] { sdk.Call("missing", {}); }, "no public method missing"},
        {"wrong count", [&] { sdk.Call("login", {std::string("a")}); }, "no public method login"},
        {"wrong argument",
         [&] {
             // Two arguments match login's parameter count, so the lookup gets past the "no public
             // method" error of the case above and fails on the type of argument 0.
             sdk.Call("login", {1, 2});
         },
         "argument 0 does not fit"},
        {"wrong result", [&] { sdk.Call<int>("getName", {}); }, "method getName returns java.lang.String"},
        {"Java exception", [&] { sdk.Call("fail", {}); },
         "java.lang.IllegalArgumentException: plugin failed"},
        {"missing class", [] { JavaClass("com.brulgame.unitysdk.Missing"); }, "Java class com.brulgame"},
    };
    for (const auto& c : cases) {
        try {
            // Only JavaError is caught here; an exception of another type leaves the loop and
            // fails the test.
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const JavaError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << c.what << ": " << error.what();
        }
    }
    // The VM is usable after each failure.
    EXPECT_EQ(sdk.Call<std::string>("getName", {}), "SDK");
}

TEST_F(JavaObjectTest, ReleasedClassCannotBeCalled) {
    JavaClass bridge = Bridge();
    // After Release the handle must refuse the call with an exception and not use the class
    // reference it gave up.
    bridge.Release();
    EXPECT_THROW(bridge.CallStatic("calls", {}), JavaError);
}

}  // namespace

}  // namespace platform::java
