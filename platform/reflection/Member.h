#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "reflection/Object.h"
#include "reflection/ReflectionError.h"

namespace platform::reflection {

// Arguments and results of calls by name: each value carries its C++ type.
// An empty std::any stands for "no value" (a null reference).
using Arguments = std::vector<std::any>;

// A public method of a registered type, callable by name. Instance methods
// take the target object; static methods ignore it. Main thread, like the
// registry.
class Method {
public:
    using Invoker = std::function<std::any(const Object& target, const Arguments& args)>;

    Method(std::string name, bool isStatic, std::size_t parameterCount, Invoker invoke)
        : _name(std::move(name)),
          _isStatic(isStatic),
          _parameterCount(parameterCount),
          _invoke(std::move(invoke)) {}

    const std::string& Name() const { return _name; }
    bool IsStatic() const { return _isStatic; }
    std::size_t ParameterCount() const { return _parameterCount; }

    // Calls the method; the result is empty for a method without one. Raises
    // ReflectionError when the number of arguments differs from the
    // parameters, an argument is not of its parameter's type (an empty one is
    // accepted for pointers, shared pointers and functions and passes as
    // null), or, for an instance method, `target` is not an object of the
    // declaring type. An error raised by the method passes through unchanged.
    std::any Invoke(const Object& target, const Arguments& args) const { return _invoke(target, args); }

private:
    std::string _name;
    bool _isStatic;
    std::size_t _parameterCount;
    Invoker _invoke;
};

// A public static property of a registered type: reading it gives an object
// (empty for null). An error raised by the getter passes through unchanged.
class StaticProperty {
public:
    StaticProperty(std::string name, std::function<Object()> get)
        : _name(std::move(name)), _get(std::move(get)) {}

    const std::string& Name() const { return _name; }
    Object GetValue() const { return _get(); }

private:
    std::string _name;
    std::function<Object()> _get;
};

namespace detail {

template <class P>
inline constexpr bool IsNullable = std::is_pointer_v<P> || std::is_null_pointer_v<P>;
template <class P>
inline constexpr bool IsNullable<std::shared_ptr<P>> = true;
template <class P>
inline constexpr bool IsNullable<std::function<P>> = true;

// The argument at `index` as a P.
template <class P>
P ArgumentAs(const Arguments& args, std::size_t index) {
    const std::any& arg = args[index];
    if (!arg.has_value()) {
        if constexpr (IsNullable<P>)
            return P{};
        else
            throw ReflectionError("argument " + std::to_string(index) + " has no value");
    }
    if (const P* value = std::any_cast<P>(&arg))
        return *value;
    throw ReflectionError("argument " + std::to_string(index) + " has the wrong type (" + arg.type().name() +
                          ")");
}

inline void CheckArgumentCount(const Arguments& args, std::size_t expected) {
    if (args.size() != expected)
        throw ReflectionError("expected " + std::to_string(expected) + " arguments, got " +
                              std::to_string(args.size()));
}

template <class R, class... A, class Call, std::size_t... I>
std::any CallWith(const Arguments& args, Call&& call, std::index_sequence<I...>) {
    CheckArgumentCount(args, sizeof...(A));
    if constexpr (std::is_void_v<R>) {
        call(ArgumentAs<std::decay_t<A>>(args, I)...);
        return {};
    } else {
        return std::any(call(ArgumentAs<std::decay_t<A>>(args, I)...));
    }
}

}  // namespace detail

}  // namespace platform::reflection
