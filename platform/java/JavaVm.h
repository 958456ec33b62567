#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace platform::java {

// The process's Java VM. Takes the VM the host gives (JNI_OnLoad of this
// library, on a device) or the one the process already runs, or creates one
// (desktop, tests) with the given class path, to which the helper classes of
// this library are added (a VM that already runs must have them on its class
// path: platform.java.NativeInvocationHandler). Any thread: Env() attaches the
// calling thread when needed (a thread attached here stays attached until it
// ends).
class JavaVm {
public:
    // Creates the VM unless one exists; a second call with a VM running does
    // nothing. A created VM leaves the process's signals alone (-Xrs), lets no
    // outside tool attach to it, and does not read JAVA_TOOL_OPTIONS or
    // _JAVA_OPTIONS (Start removes both from the environment: call it before
    // other threads read the environment). Raises JavaError when the VM cannot
    // be created.
    static void Start(const std::vector<std::string>& classPath);
    // Keeps `vm`, a VM that already runs (the host's), unless one is kept
    // already. Raises JavaError when the helper classes are not on its class
    // path.
    static void Adopt(JavaVM* vm);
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
