#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace platform::java {

// The process's Java VM. Attaches to the VM the process already runs, or
// creates one (desktop, tests) with the given class path, to which the helper
// classes of this library are added (a VM that already runs must have them on
// its class path: platform.java.NativeInvocationHandler). Any thread: Env() attaches the calling
// thread when needed (a thread attached here stays attached until it ends).
class JavaVm {
public:
    // Creates the VM unless one exists; a second call with a VM running does
    // nothing. Raises JavaError when the VM cannot be created.
    static void Start(const std::vector<std::string>& classPath);
    // The calling thread's environment; raises JavaError without a VM (Start
    // not called and none running).
    static JNIEnv* Env();

    // Raises JavaError with the pending Java exception's text, clearing it;
    // nothing when none is pending.
    static void ThrowIfPending(JNIEnv* env);
    // The text of a Java string; "" for null.
    static std::string ToString(JNIEnv* env, jstring text);
    // A new local reference to a Java String for UTF-8 text.
    static jstring NewString(JNIEnv* env, const std::string& text);
};

}  // namespace platform::java
