#pragma once

#include <concepts>
#include <type_traits>
#include <typeinfo>

namespace AOT {

class AOTEventCenter;

// The most general argument type of the event channel: a handler of Action<Object> receives every
// publication whose argument is of a class type (std::string included), not those of other types (int,
// pointers). It refers to the published argument, with the argument's published type, and is valid only
// during the handler's call.
class Object {
public:
    template <class T>
    requires(std::is_class_v<T> && !std::same_as<T, Object>) explicit Object(const T& value)
        : Object(value, true) {}

    // The type the argument was published as.
    const std::type_info& Type() const { return *_type; }

    // The argument when it is a T or, both being class types, derives publicly from T; else null.
    template <class T>
    const T* As() const {
        if (*_type == typeid(T))
            return static_cast<const T*>(_value);
        if constexpr (std::is_class_v<T>) {
            // The language's own derived-to-base rules, for a type known only at run time.
            if (_isClass) {
                try {
                    _throwPointer(_value);
                } catch (const T* base) {
                    return base;
                } catch (...) {
                }
            }
        }
        return nullptr;
    }

private:
    friend class AOTEventCenter;

    template <class T>
    Object(const T& value, bool isClass)
        : _value(&value), _type(&typeid(T)), _isClass(isClass), _throwPointer(&ThrowPointer<T>) {}

    // An argument of any type, as the channel carries it.
    template <class T>
    static Object Erase(const T& value) {
        return Object(value, std::is_class_v<T>);
    }

    template <class T>
    [[noreturn]] static void ThrowPointer(const void* value) {
        throw static_cast<const T*>(value);
    }

    const void* _value;
    const std::type_info* _type;
    bool _isClass;
    void (*_throwPointer)(const void* value);
};

}  // namespace AOT
