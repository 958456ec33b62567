#include "java/JavaProxy.h"

#include <mutex>

#include "java/JavaError.h"
#include "java/JavaVm.h"

namespace platform::java {

namespace {

// Proxies handed to Java, by handle (index + 1); kept for the process.
std::mutex proxiesMutex;
std::vector<std::shared_ptr<JavaProxy>>& Proxies() {
    static std::vector<std::shared_ptr<JavaProxy>> proxies;
    return proxies;
}

std::any FromJava(JNIEnv* env, jobject value) {
    if (!value)
        return {};
    jclass integerClass = env->FindClass("java/lang/Integer");
    jclass booleanClass = env->FindClass("java/lang/Boolean");
    jclass stringClass = env->FindClass("java/lang/String");
    if (env->IsInstanceOf(value, integerClass))
        return static_cast<int>(env->CallIntMethod(value, env->GetMethodID(integerClass, "intValue", "()I")));
    if (env->IsInstanceOf(value, booleanClass))
        return env->CallBooleanMethod(value, env->GetMethodID(booleanClass, "booleanValue", "()Z")) ==
               JNI_TRUE;
    if (env->IsInstanceOf(value, stringClass))
        return JavaVm::ToString(env, static_cast<jstring>(value));
    return JavaObject(env, value);
}

jobject ToJava(JNIEnv* env, const std::any& value) {
    if (!value.has_value())
        return nullptr;
    if (auto* number = std::any_cast<int>(&value)) {
        jclass integerClass = env->FindClass("java/lang/Integer");
        return env->CallStaticObjectMethod(
            integerClass, env->GetStaticMethodID(integerClass, "valueOf", "(I)Ljava/lang/Integer;"), *number);
    }
    if (auto* flag = std::any_cast<bool>(&value)) {
        jclass booleanClass = env->FindClass("java/lang/Boolean");
        return env->CallStaticObjectMethod(
            booleanClass, env->GetStaticMethodID(booleanClass, "valueOf", "(Z)Ljava/lang/Boolean;"),
            *flag ? JNI_TRUE : JNI_FALSE);
    }
    if (auto* text = std::any_cast<std::string>(&value))
        return JavaVm::NewString(env, *text);
    if (auto* object = std::any_cast<JavaObject>(&value))
        return env->NewLocalRef(object->Get());
    throw JavaError("a result of a kind Java cannot take");
}

jobject JNICALL InvokeNative(JNIEnv* env, jclass, jlong handle, jstring method, jobjectArray args) {
    std::shared_ptr<JavaProxy> proxy;
    {
        std::lock_guard lock(proxiesMutex);
        if (handle > 0 && static_cast<std::size_t>(handle) <= Proxies().size())
            proxy = Proxies()[static_cast<std::size_t>(handle - 1)];
    }
    try {
        if (!proxy)
            throw JavaError("unknown native proxy");
        std::vector<std::any> values;
        for (jsize i = 0, n = env->GetArrayLength(args); i < n; ++i) {
            jobject arg = env->GetObjectArrayElement(args, i);
            values.push_back(FromJava(env, arg));
            env->DeleteLocalRef(arg);
        }
        return ToJava(env, proxy->Invoke(JavaVm::ToString(env, method), values));
    } catch (const std::exception& error) {
        if (!env->ExceptionCheck())
            env->ThrowNew(env->FindClass("java/lang/RuntimeException"), error.what());
        return nullptr;
    }
}

}  // namespace

namespace detail {

void RegisterProxyNatives(JNIEnv* env) {
    jclass handler = env->FindClass("platform/java/NativeInvocationHandler");
    if (!handler) {
        env->ExceptionClear();
        throw JavaError("the class platform.java.NativeInvocationHandler is not on the class path");
    }
    JNINativeMethod method{const_cast<char*>("invokeNative"),
                           const_cast<char*>("(JLjava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;"),
                           reinterpret_cast<void*>(&InvokeNative)};
    if (env->RegisterNatives(handler, &method, 1) != 0)
        JavaVm::ThrowIfPending(env);
    env->DeleteLocalRef(handler);
}

}  // namespace detail

JavaObject JavaProxy::GetJavaObject() {
    if (_javaObject)
        return _javaObject;
    JNIEnv* env = JavaVm::Env();
    if (env->PushLocalFrame(16) != 0)
        JavaVm::ThrowIfPending(env);
    try {
        std::string path = _interfaceName;
        for (auto& c : path)
            if (c == '.')
                c = '/';
        jclass interfaceClass = env->FindClass(path.c_str());
        if (!interfaceClass) {
            env->ExceptionClear();
            throw JavaError("Java interface " + _interfaceName + " not found");
        }
        jlong handle = 0;
        {
            std::lock_guard lock(proxiesMutex);
            Proxies().push_back(shared_from_this());
            handle = static_cast<jlong>(Proxies().size());
        }
        jclass handlerClass = env->FindClass("platform/java/NativeInvocationHandler");
        jobject handler =
            env->NewObject(handlerClass, env->GetMethodID(handlerClass, "<init>", "(J)V"), handle);
        JavaVm::ThrowIfPending(env);
        jclass classClass = env->FindClass("java/lang/Class");
        jobject loader = env->CallObjectMethod(
            interfaceClass, env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;"));
        jobjectArray interfaces = env->NewObjectArray(1, classClass, interfaceClass);
        jclass proxyClass = env->FindClass("java/lang/reflect/Proxy");
        jobject proxy = env->CallStaticObjectMethod(
            proxyClass,
            env->GetStaticMethodID(
                proxyClass, "newProxyInstance",
                "(Ljava/lang/ClassLoader;[Ljava/lang/Class;Ljava/lang/reflect/InvocationHandler;)"
                "Ljava/lang/Object;"),
            loader, interfaces, handler);
        JavaVm::ThrowIfPending(env);
        _javaObject = JavaObject(env, proxy);
    } catch (...) {
        env->PopLocalFrame(nullptr);
        throw;
    }
    env->PopLocalFrame(nullptr);
    return _javaObject;
}

}  // namespace platform::java
