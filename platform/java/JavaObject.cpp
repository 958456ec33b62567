#include "java/JavaObject.h"

#include <mutex>

#include "java/JavaError.h"
#include "java/JavaProxy.h"
#include "java/JavaVm.h"

namespace platform::java {

namespace {

// Pops the local references made during one call.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env) : _env(env) {
        if (_env->PushLocalFrame(32) != 0)
            JavaVm::ThrowIfPending(_env);
    }
    ~LocalFrame() { _env->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* _env;
};

std::string ClassName(JNIEnv* env, jclass type) {
    jclass classClass = env->FindClass("java/lang/Class");
    jmethodID getName = env->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
    auto name = static_cast<jstring>(env->CallObjectMethod(type, getName));
    JavaVm::ThrowIfPending(env);
    return JavaVm::ToString(env, name);
}

struct FoundMethod {
    jmethodID id = nullptr;
    std::vector<std::string> parameterTypes;
    std::string returnType;
};

// The first public method of `type` with this name, binding and parameter count.
FoundMethod FindMethod(JNIEnv* env, jclass type, bool isStatic, const std::string& name, std::size_t count) {
    jclass classClass = env->FindClass("java/lang/Class");
    jclass methodClass = env->FindClass("java/lang/reflect/Method");
    jmethodID getMethods = env->GetMethodID(classClass, "getMethods", "()[Ljava/lang/reflect/Method;");
    jmethodID getName = env->GetMethodID(methodClass, "getName", "()Ljava/lang/String;");
    jmethodID getModifiers = env->GetMethodID(methodClass, "getModifiers", "()I");
    jmethodID getParameterTypes = env->GetMethodID(methodClass, "getParameterTypes", "()[Ljava/lang/Class;");
    jmethodID getReturnType = env->GetMethodID(methodClass, "getReturnType", "()Ljava/lang/Class;");
    auto methods = static_cast<jobjectArray>(env->CallObjectMethod(type, getMethods));
    JavaVm::ThrowIfPending(env);
    constexpr jint StaticModifier = 0x8;
    for (jsize i = 0, n = env->GetArrayLength(methods); i < n; ++i) {
        jobject method = env->GetObjectArrayElement(methods, i);
        if (JavaVm::ToString(env, static_cast<jstring>(env->CallObjectMethod(method, getName))) != name ||
            ((env->CallIntMethod(method, getModifiers) & StaticModifier) != 0) != isStatic) {
            env->DeleteLocalRef(method);
            continue;
        }
        auto parameters = static_cast<jobjectArray>(env->CallObjectMethod(method, getParameterTypes));
        if (static_cast<std::size_t>(env->GetArrayLength(parameters)) != count) {
            env->DeleteLocalRef(method);
            continue;
        }
        FoundMethod found;
        found.id = env->FromReflectedMethod(method);
        for (jsize k = 0; k < static_cast<jsize>(count); ++k)
            found.parameterTypes.push_back(
                ClassName(env, static_cast<jclass>(env->GetObjectArrayElement(parameters, k))));
        found.returnType = ClassName(env, static_cast<jclass>(env->CallObjectMethod(method, getReturnType)));
        JavaVm::ThrowIfPending(env);
        return found;
    }
    throw JavaError("no public " + std::string(isStatic ? "static " : "") + "method " + name + " with " +
                    std::to_string(count) + " parameters in " + ClassName(env, type));
}

jvalue ToJava(JNIEnv* env, const std::any& arg, const std::string& parameterType, std::size_t index) {
    jvalue value{};
    auto mismatch = [&] {
        return JavaError("argument " + std::to_string(index) + " does not fit the parameter type " +
                         parameterType);
    };
    if (parameterType == "int") {
        if (auto* number = std::any_cast<int>(&arg))
            value.i = *number;
        else
            throw mismatch();
    } else if (parameterType == "boolean") {
        if (auto* flag = std::any_cast<bool>(&arg))
            value.z = *flag ? JNI_TRUE : JNI_FALSE;
        else
            throw mismatch();
    } else if (!arg.has_value()) {
        value.l = nullptr;
    } else if (auto* text = std::any_cast<std::string>(&arg)) {
        value.l = JavaVm::NewString(env, *text);
    } else if (auto* object = std::any_cast<JavaObject>(&arg)) {
        value.l = object->Get();
    } else if (auto* proxy = std::any_cast<std::shared_ptr<JavaProxy>>(&arg)) {
        value.l = *proxy ? (*proxy)->GetJavaObject().Get() : nullptr;
    } else {
        throw mismatch();
    }
    return value;
}

}  // namespace

JavaObject::JavaObject(JNIEnv* env, jobject object) {
    if (object) {
        _ref = std::make_shared<GlobalRef>();
        _ref->object = env->NewGlobalRef(object);
    }
}

JavaObject::GlobalRef::~GlobalRef() {
    try {
        JavaVm::Env()->DeleteGlobalRef(object);
    } catch (const JavaError&) {
        // The VM is gone, and the reference with it.
    }
}

void JavaObject::Call(const std::string& method, const JavaArguments& args) const {
    detail::Invoke(Get(), false, method, args, 'V');
}

std::string JavaObject::GetClassName() const {
    if (!_ref)
        return "";
    JNIEnv* env = JavaVm::Env();
    LocalFrame frame(env);
    return ClassName(env, env->GetObjectClass(Get()));
}

JavaClass::JavaClass(const std::string& className) {
    JNIEnv* env = JavaVm::Env();
    LocalFrame frame(env);
    std::string path = className;
    for (auto& c : path)
        if (c == '.')
            c = '/';
    jclass type = env->FindClass(path.c_str());
    if (!type) {
        env->ExceptionClear();
        throw JavaError("Java class " + className + " not found");
    }
    _class = JavaObject(env, type);
}

void JavaClass::CallStatic(const std::string& method, const JavaArguments& args) const {
    detail::Invoke(_class.Get(), true, method, args, 'V');
}

void JavaClass::Release() {
    _class = JavaObject();
}

namespace detail {

std::any Invoke(jobject target, bool isStatic, const std::string& method, const JavaArguments& args,
                char kind) {
    if (!target)
        throw JavaError("no Java " + std::string(isStatic ? "class" : "object") + " to call " + method +
                        " on");
    JNIEnv* env = JavaVm::Env();
    LocalFrame frame(env);
    auto type = isStatic ? static_cast<jclass>(target) : env->GetObjectClass(target);
    FoundMethod found = FindMethod(env, type, isStatic, method, args.size());
    std::vector<jvalue> values;
    for (std::size_t i = 0; i < args.size(); ++i)
        values.push_back(ToJava(env, args[i], found.parameterTypes[i], i));

    const std::string& result = found.returnType;
    auto expect = [&](bool fits) {
        if (!fits)
            throw JavaError("method " + method + " returns " + result + ", not the result asked for");
    };
    std::any converted;
    if (result == "void") {
        expect(kind == 'V');
        isStatic ? env->CallStaticVoidMethodA(type, found.id, values.data())
                 : env->CallVoidMethodA(target, found.id, values.data());
        JavaVm::ThrowIfPending(env);
    } else if (result == "int") {
        expect(kind == 'I' || kind == 'V');
        jint value = isStatic ? env->CallStaticIntMethodA(type, found.id, values.data())
                              : env->CallIntMethodA(target, found.id, values.data());
        JavaVm::ThrowIfPending(env);
        converted = static_cast<int>(value);
    } else if (result == "boolean") {
        expect(kind == 'Z' || kind == 'V');
        jboolean value = isStatic ? env->CallStaticBooleanMethodA(type, found.id, values.data())
                                  : env->CallBooleanMethodA(target, found.id, values.data());
        JavaVm::ThrowIfPending(env);
        converted = value == JNI_TRUE;
    } else {
        expect(kind != 'I' && kind != 'Z' && (kind != 'S' || result == "java.lang.String"));
        jobject value = isStatic ? env->CallStaticObjectMethodA(type, found.id, values.data())
                                 : env->CallObjectMethodA(target, found.id, values.data());
        JavaVm::ThrowIfPending(env);
        if (kind == 'S')
            converted = value ? std::optional(JavaVm::ToString(env, static_cast<jstring>(value)))
                              : std::optional<std::string>();
        else
            converted = JavaObject(env, value);
    }
    return kind == 'V' ? std::any() : converted;
}

}  // namespace detail

}  // namespace platform::java
