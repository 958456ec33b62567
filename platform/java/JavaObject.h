#pragma once

#include <jni.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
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
    // The result as R: int, bool, std::optional<std::string> (none for null),
    // std::string ("" for null) or JavaObject.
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
// the result converted to `kind`: 'V' nothing, 'I' int, 'Z' bool, 'S' string
// (a std::optional<std::string>, none for null), 'O' object.
std::any Invoke(jobject target, bool isStatic, const std::string& method, const JavaArguments& args,
                char kind);

template <class R>
constexpr char ResultKind() {
    if constexpr (std::is_same_v<R, int>)
        return 'I';
    else if constexpr (std::is_same_v<R, bool>)
        return 'Z';
    else if constexpr (std::is_same_v<R, std::string> || std::is_same_v<R, std::optional<std::string>>)
        return 'S';
    else if constexpr (std::is_same_v<R, JavaObject>)
        return 'O';
    else
        static_assert(std::is_same_v<R, JavaObject>,
                      "R is int, bool, std::string, std::optional<std::string> or JavaObject");
}

template <class R>
R ResultAs(std::any result) {
    if constexpr (std::is_same_v<R, std::string>)
        return std::any_cast<std::optional<std::string>>(std::move(result)).value_or("");
    else
        return std::any_cast<R>(std::move(result));
}
}  // namespace detail

template <class R>
R JavaObject::Call(const std::string& method, const JavaArguments& args) const {
    return detail::ResultAs<R>(detail::Invoke(Get(), false, method, args, detail::ResultKind<R>()));
}

template <class R>
R JavaClass::CallStatic(const std::string& method, const JavaArguments& args) const {
    return detail::ResultAs<R>(detail::Invoke(_class.Get(), true, method, args, detail::ResultKind<R>()));
}

}  // namespace platform::java
