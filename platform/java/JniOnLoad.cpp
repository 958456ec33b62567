// The entry the host calls when it loads the library that holds this code (on a device the host
// application runs the VM): the VM it gives is the one JavaVm uses.

#include <jni.h>

#include "java/JavaError.h"
#include "java/JavaVm.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    try {
        platform::java::JavaVm::Adopt(vm);
    } catch (const platform::java::JavaError&) {
        return JNI_ERR;
    }
    return JNI_VERSION_1_8;
}
