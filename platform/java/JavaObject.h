#pragma once

#include <jni.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace platform::java {

class JavaProxy;

// Arguments of Java calls, each one of: int, bool, std::string, JavaObject,
// std::shared_ptr<JavaProxy>, or empty (null).
using JavaArguments = std::vector<std::any>;

// A Java object handle: a global reference, shared by copies and released
// with the last one; empty for null. Instance calls by method name: the public
// method of that name and number of parameters is chosen (the first the
// class lists). Calls raise JavaError for an empty handle, a missing method,
// an argument of another kind, or a Java exception. Any thread.
class JavaObject {
public:
    JavaObject() = default;
    // Takes a new global reference to `object` (null gives the empty handle).
    JavaObject(JNIEnv* env, jobject object);

    explicit operator bool() const { return _ref != nullptr; }
    jobject Get() const { return _ref ? _ref->object : nullptr; }

    void Call(const std::string& method, const JavaArguments& args) const;
    // The result as R: int, bool, std::string ("" for null) or JavaObject.
    template <class R>
    R Call(const std::string& method, const JavaArguments& args) const;

    // The Java class name ("com.brulgame.unitysdk.UnityBridge"); "" when empty.
    std::string GetClassName() const;

private:
    struct GlobalRef {
        GlobalRef() = default;
        GlobalRef(const GlobalRef&) = delete;
        GlobalRef& operator=(const GlobalRef&) = delete;
        ~GlobalRef();
        jobject object = nullptr;
    };
    std::shared_ptr<GlobalRef> _ref;
};

// A Java class handle: static calls by method name, chosen as for objects.
// Release drops the class reference (calls after it raise JavaError).
class JavaClass {
public:
    // Raises JavaError when the class is not found.
    explicit JavaClass(const std::string& className);

    void CallStatic(const std::string& method, const JavaArguments& args) const;
    template <class R>
    R CallStatic(const std::string& method, const JavaArguments& args) const;
    void Release();

private:
    JavaObject _class;
};

namespace detail {
// Calls `method` (static when `isStatic`, on the class `target` then) and gives
// the result converted to `kind`: 'V' nothing, 'I' int, 'Z' bool, 'S' string,
// 'O' object.
std::any Invoke(jobject target, bool isStatic, const std::string& method, const JavaArguments& args,
                char kind);
}  // namespace detail

template <class R>
R JavaObject::Call(const std::string& method, const JavaArguments& args) const {
    constexpr char kind = std::is_same_v<R, int>           ? 'I'
                          : std::is_same_v<R, bool>        ? 'Z'
                          : std::is_same_v<R, std::string> ? 'S'
                                                           : 'O';
    static_assert(kind != 'O' || std::is_same_v<R, JavaObject>, "R is int, bool, std::string or JavaObject");
    return std::any_cast<R>(detail::Invoke(Get(), false, method, args, kind));
}

template <class R>
R JavaClass::CallStatic(const std::string& method, const JavaArguments& args) const {
    constexpr char kind = std::is_same_v<R, int>           ? 'I'
                          : std::is_same_v<R, bool>        ? 'Z'
                          : std::is_same_v<R, std::string> ? 'S'
                                                           : 'O';
    static_assert(kind != 'O' || std::is_same_v<R, JavaObject>, "R is int, bool, std::string or JavaObject");
    return std::any_cast<R>(detail::Invoke(_class.Get(), true, method, args, kind));
}

}  // namespace platform::java
