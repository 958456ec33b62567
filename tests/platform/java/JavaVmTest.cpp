/*
 * Checks the two ways the library gets its Java VM: taking over one the host process made, through
 * JNI_OnLoad, and creating one through StartTestVm. The first must be usable from a thread Java
 * has never seen, the second must ignore Java options set in the environment.
 */
#include "java/JavaVm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "java/JavaObject.h"
#include "java/JavaTestVm.h"

extern "C" jint JNI_OnLoad(JavaVM* vm, void* reserved);

namespace platform::java {

namespace {

// A VM made the way a host application makes its own, without this library.
JavaVM* HostVm() {
    JavaVM* vm = nullptr;
    jsize count = 0;
    // JNI allows one VM per process, so an existing one is used again.
    if (JNI_GetCreatedJavaVMs(&vm, 1, &count) == JNI_OK && count > 0)
        return vm;
    std::string path = std::string("-Djava.class.path=") + PLATFORM_JAVA_HELPER_JAR + ":" + STAND_IN_JAR;
    // The option points into path's buffer, so path must live until JNI_CreateJavaVM returns. With
    // -Xrs the VM leaves signals such as SIGINT and SIGTERM to the process.
    JavaVMOption options[] = {{path.data(), nullptr}, {const_cast<char*>("-Xrs"), nullptr}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    void* env = nullptr;
    return JNI_CreateJavaVM(&vm, &env, &args) == JNI_OK ? vm : nullptr;
}

TEST(JavaVmTest, TheVmTheHostLoadsTheLibraryWithIsKept) {
    JavaVM* vm = HostVm();
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(JNI_OnLoad(vm, nullptr), JNI_VERSION_1_8);
    // Usable from any thread.
    std::optional<std::string> name;
    // The new thread is not attached to the VM, so the library has to attach it during the call.
    // The join makes reading name afterwards free of a race.
    std::thread([&] {
        name = JavaClass("com.brulgame.unitysdk.UnityBridge")
                   .CallStatic<JavaObject>("getInstance", {})
                   .GetClassName();
    }).join();
    EXPECT_EQ(name, "com.brulgame.unitysdk.UnityBridge");
}

TEST(JavaVmTest, TheCreatedVmTakesNoOptionsFromTheEnvironment) {
    // A VM reads both variables when it is created, so they are set before StartTestVm.
    setenv("JAVA_TOOL_OPTIONS", "-Dplatform.java.test=tool", 1);
    setenv("_JAVA_OPTIONS", "-Dplatform.java.test=underscore", 1);
    StartTestVm();
    EXPECT_EQ(JavaClass("java.lang.System")
                  .CallStatic<std::optional<std::string>>("getProperty", {std::string("platform.java.test")}),
              std::nullopt);
}

}  // namespace

}  // namespace platform::java
