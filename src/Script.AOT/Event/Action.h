#pragma once

#include <concepts>
#include <type_traits>

#include "Script.AOT/Event/Delegate.h"

namespace AOT {

// A function parameter that can take an event argument of type Argument: by value or by const reference.
template <class Parameter, class Argument>
concept HandlerParameter = std::same_as<Parameter, Argument> || std::same_as<Parameter, const Argument&>;

// An event handler with identity: Action<> takes no argument, Action<T> one argument of type T. Made from a
// free function or from an object and one of its member functions, taking T by value or by const
// reference. Equal when it calls the same function on the same object; default-constructed it is absent.
// Does not own the object, which must outlive the handler's subscriptions.
template <class... Args>
class Action {
    static_assert(sizeof...(Args) <= 1, "an event handler takes no argument or one");
    static_assert((std::is_same_v<Args, std::remove_cvref_t<Args>> && ...),
                  "name the argument type without const or reference");

public:
    Action() = default;

    template <class... Parameters>
    requires(sizeof...(Parameters) == sizeof...(Args) && (HandlerParameter<Parameters, Args> && ...))
        Action(void (*function)(Parameters...))
        : _delegate(Delegate::ForFunction(function, &CallFunction<Parameters...>)) {}

    template <class Class, class... Parameters>
    requires(sizeof...(Parameters) == sizeof...(Args) && (HandlerParameter<Parameters, Args> && ...))
        Action(Class* object, void (Class::*method)(Parameters...))
        : _delegate(Delegate::ForMethod(object, method, &CallMethod<Class, Parameters...>)) {}

    explicit operator bool() const { return static_cast<bool>(_delegate); }

    const Delegate& GetDelegate() const { return _delegate; }

    friend bool operator==(const Action& a, const Action& b) = default;

private:
    template <class... Parameters>
    static void CallFunction(const Delegate& self, [[maybe_unused]] const void* argument) {
        self.TargetAs<void (*)(Parameters...)>()(*static_cast<const Args*>(argument)...);
    }

    template <class Class, class... Parameters>
    static void CallMethod(const Delegate& self, [[maybe_unused]] const void* argument) {
        auto method = self.TargetAs<void (Class::*)(Parameters...)>();
        (static_cast<Class*>(self.Receiver())->*method)(*static_cast<const Args*>(argument)...);
    }

    Delegate _delegate;
};

}  // namespace AOT
