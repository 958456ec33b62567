#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "reflection/Member.h"
#include "reflection/Type.h"

namespace platform::reflection {

// Completes the registration of a type T: what Module::AddType returns. List
// every base type that a caller will test or cast to (the engine asks for
// Component), including indirect ones; bases are not followed transitively.
// Methods inherited from a base are listed on T too when callers reach them
// through T.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(Type& type) : _type(type) {}

    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "B must be a base class of T");
        _type._bases.push_back(
            {typeid(B), [](void* instance) -> void* { return static_cast<B*>(static_cast<T*>(instance)); }});
        return *this;
    }

    // Replaces construction without arguments, for types whose objects must
    // be made by a factory (e.g. one that finishes set-up after the
    // constructor).
    TypeBuilder& Factory(std::function<std::shared_ptr<T>()> factory) {
        _type._construct = [factory = std::move(factory)] {
            return std::static_pointer_cast<void>(factory());
        };
        return *this;
    }

    // How an object of T is read from JSON text, for callers that name the
    // type only at run time. The reader raises its own errors.
    TypeBuilder& JsonReader(std::function<std::shared_ptr<T>(std::string_view)> reader) {
        _type._readJson = [reader = std::move(reader)](std::string_view text) {
            return std::static_pointer_cast<void>(reader(text));
        };
        return *this;
    }

    // A public static property whose value is an object of T.
    TypeBuilder& StaticProperty(std::string name, std::function<std::shared_ptr<T>()> getter) {
        const Type& type = _type;
        return StaticPropertyObject(std::move(name), [&type, getter = std::move(getter)] {
            auto value = getter();
            return value ? Object(type, std::move(value)) : Object();
        });
    }
    // A public static property whose value is any object (of another type, or
    // null).
    TypeBuilder& StaticPropertyObject(std::string name, std::function<Object()> getter) {
        _type._staticProperties.emplace_back(std::move(name), std::move(getter));
        return *this;
    }

    // A public instance method of T (or of a base of T).
    template <class C, class R, class... A>
    TypeBuilder& Method(std::string name, R (C::*method)(A...)) {
        static_assert(std::is_base_of_v<C, T>, "the method must be T's or a base's");
        return AddInstance<R, A...>(std::move(name), [method](T& self, auto&&... args) -> R {
            return (self.*method)(std::forward<decltype(args)>(args)...);
        });
    }
    template <class C, class R, class... A>
    TypeBuilder& Method(std::string name, R (C::*method)(A...) const) {
        static_assert(std::is_base_of_v<C, T>, "the method must be T's or a base's");
        return AddInstance<R, A...>(std::move(name), [method](T& self, auto&&... args) -> R {
            return (self.*method)(std::forward<decltype(args)>(args)...);
        });
    }

    // A public static method.
    template <class R, class... A>
    TypeBuilder& StaticMethod(std::string name, R (*function)(A...)) {
        _type._methods.emplace_back(
            std::move(name), true, sizeof...(A), [function](const Object&, const Arguments& args) {
                return detail::CallWith<R, A...>(args, function, std::index_sequence_for<A...>{});
            });
        return *this;
    }

    const Type& GetType() const { return _type; }

private:
    template <class R, class... A, class Call>
    TypeBuilder& AddInstance(std::string name, Call call) {
        std::string fullName = _type.FullName();
        _type._methods.emplace_back(
            std::move(name), false, sizeof...(A),
            [call = std::move(call), fullName](const Object& target, const Arguments& args) {
                T* self = target.As<T>();
                if (!self)
                    throw ReflectionError("the target is not an object of type " + fullName);
                return detail::CallWith<R, A...>(
                    args,
                    [&](auto&&... values) -> R {
                        return call(*self, std::forward<decltype(values)>(values)...);
                    },
                    std::index_sequence_for<A...>{});
            });
        return *this;
    }

    Type& _type;
};

}  // namespace platform::reflection
