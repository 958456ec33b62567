#include "java/JavaVm.h"

#include <cstdlib>

#include <atomic>
#include <mutex>

#include "java/JavaError.h"

namespace platform::java {

namespace detail {
void RegisterProxyNatives(JNIEnv* env);
}

namespace {

std::atomic<JavaVM*> runningVm{nullptr};
std::mutex startMutex;

// Detaches a thread that Env() attached, when the thread ends.
struct ThreadAttachment {
    bool attached = false;
    ~ThreadAttachment() {
        if (auto* vm = runningVm.load(); attached && vm)
            vm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment threadAttachment;

void AppendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

void JavaVm::Start(const std::vector<std::string>& classPath) {
    std::lock_guard lock(startMutex);
    if (runningVm.load())
        return;
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (JNI_GetCreatedJavaVMs(&vm, 1, &count) == JNI_OK && count > 0) {
        runningVm = vm;
        detail::RegisterProxyNatives(Env());
        return;
    }
    std::string path = "-Djava.class.path=" PLATFORM_JAVA_HELPER_JAR;
    for (auto& entry : classPath)
        path += ":" + entry;
    // No attaching of outside tools to the embedded VM; signals stay the process's.
    JavaVMOption options[] = {{const_cast<char*>(path.c_str()), nullptr},
                              {const_cast<char*>("-XX:+DisableAttachMechanism"), nullptr},
                              {const_cast<char*>("-Xrs"), nullptr}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 3;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    // The VM would take options from these and override the ones above.
    unsetenv("JAVA_TOOL_OPTIONS");
    unsetenv("_JAVA_OPTIONS");
    void* created = nullptr;
    if (JNI_CreateJavaVM(&vm, &created, &args) != JNI_OK)
        throw JavaError("the Java VM could not be created");
    runningVm = vm;
    detail::RegisterProxyNatives(static_cast<JNIEnv*>(created));
}

void JavaVm::Adopt(JavaVM* vm) {
    std::lock_guard lock(startMutex);
    if (runningVm.load())
        return;
    runningVm = vm;
    detail::RegisterProxyNatives(Env());
}

JNIEnv* JavaVm::Env() {
    JavaVM* vm = runningVm.load();
    if (!vm)
        throw JavaError("no Java VM is running");
    JNIEnv* env = nullptr;
    jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8);
    if (status == JNI_EDETACHED) {
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
            throw JavaError("the thread could not attach to the Java VM");
        threadAttachment.attached = true;
    } else if (status != JNI_OK) {
        throw JavaError("the Java VM gave no environment");
    }
    return env;
}

void JavaVm::ThrowIfPending(JNIEnv* env) {
    jthrowable error = env->ExceptionOccurred();
    if (!error)
        return;
    env->ExceptionClear();
    jclass objectClass = env->FindClass("java/lang/Object");
    jmethodID toString = env->GetMethodID(objectClass, "toString", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(env->CallObjectMethod(error, toString));
    std::string message = env->ExceptionCheck() ? "a Java exception" : ToString(env, text);
    env->ExceptionClear();
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(objectClass);
    env->DeleteLocalRef(error);
    throw JavaError(message);
}

std::string JavaVm::ToString(JNIEnv* env, jstring text) {
    if (!text)
        return "";
    jsize length = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    std::string utf8;
    for (jsize i = 0; i < length; ++i) {
        char32_t code = chars[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < length && chars[i + 1] >= 0xDC00 &&
            chars[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (chars[++i] - 0xDC00);
        AppendUtf8(utf8, code);
    }
    env->ReleaseStringChars(text, chars);
    return utf8;
}

jstring JavaVm::NewString(JNIEnv* env, const std::string& text) {
    std::u16string utf16;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        int extra = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
        char32_t code = extra == 0 ? byte : extra == 1 ? byte & 0x1F : extra == 2 ? byte & 0x0F : byte & 0x07;
        if (byte >= 0x80 && byte < 0xC0)
            code = 0xFFFD, extra = 0;
        ++i;
        for (int k = 0; k < extra; ++k, ++i) {
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                code = 0xFFFD;
                break;
            }
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            utf16 += static_cast<char16_t>(0xD800 + (code >> 10));
            utf16 += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            utf16 += static_cast<char16_t>(code);
        }
    }
    jstring result =
        env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size()));
    ThrowIfPending(env);
    return result;
}

}  // namespace platform::java
