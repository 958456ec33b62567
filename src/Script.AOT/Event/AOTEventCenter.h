#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "Script.AOT/Event/Action.h"
#include "Script.AOT/Event/Delegate.h"
#include "Script.AOT/Event/Object.h"

namespace AOT {

// The process-wide, string-keyed event channel between the start-up layer and the hot-update code. Keys are
// exact, case-sensitive texts ("" is an ordinary key); std::nullopt is no key at all. Each key holds an
// ordered list of handlers of one kind: no argument, or one argument of one type T. Lists are immutable:
// every change stores a new list, and a publication runs the list as it stood when it began, so handlers
// may subscribe and unsubscribe (themselves included) or publish again while it runs.
//
// Main thread only; no lock. Writes no log line. Raises EventArgumentException for an absent key and for a
// handler of another kind than the key's non-empty list (one argument types must be equal, however
// related); the list is then unchanged. Errors raised by handlers pass to the publisher unchanged and end
// the publication at that handler.
class AOTEventCenter {
public:
    AOTEventCenter() = delete;

    // Appends the handler to the key's list. An absent handler changes nothing; on a key without entry it
    // leaves an empty list, which takes handlers of either kind.
    static void Subscribe(std::optional<std::string_view> key, const Action<>& handler);
    template <class T>
    static void Subscribe(std::optional<std::string_view> key, const Action<T>& handler) {
        AddHandler(key, KindOf<T>(), handler.GetDelegate());
    }

    // Removes the last occurrence of the handler from the key's list; a handler not in the list, an absent
    // handler and an empty list change nothing. A key whose last handler goes keeps an empty list.
    static void Unsubscribe(std::optional<std::string_view> key, const Action<>& handler);
    template <class T>
    static void Unsubscribe(std::optional<std::string_view> key, const Action<T>& handler) {
        RemoveHandler(key, KindOf<T>(), handler.GetDelegate());
    }

    // Runs the key's handlers in subscription order when they take no argument; otherwise nothing.
    static void Publish(std::optional<std::string_view> key);
    // Runs the key's handlers in subscription order, each with arg, when they accept a T: their argument
    // type is T or, both being class types, a public base of T, or Object for a class type T. Otherwise
    // nothing.
    template <class T>
    static void Publish(std::optional<std::string_view> key, const T& arg) {
        static_assert(!std::is_array_v<T>, "publish a std::string or a pointer, not an array");
        const Object argument = Object::Erase(arg);
        Run(key, &argument);
    }

    // Test-only: forgets every key.
    static void ResetForTests();

private:
    // What a list's handlers take: no argument (null type) or one argument of a type.
    struct HandlerKind {
        const std::type_info* argumentType;
        // The address to pass the handlers for a published argument, or null when they do not accept it.
        const void* (*accept)(const Object& argument);
    };

    template <class T>
    static HandlerKind KindOf() {
        return {&typeid(T), &Accept<T>};
    }

    template <class T>
    static const void* Accept(const Object& argument) {
        if constexpr (std::is_same_v<T, Object>) {
            if (argument.Type() == typeid(Object))
                return argument._value;
            return argument._isClass ? &argument : nullptr;
        } else {
            return argument.As<T>();
        }
    }

    struct HandlerList;
    // Every key ever subscribed; a key without handlers maps to null.
    using EventMap = std::map<std::string, std::shared_ptr<const HandlerList>, std::less<>>;

    static EventMap& Events();
    static void AddHandler(std::optional<std::string_view> key, const HandlerKind& kind,
                           const Delegate& handler);
    static void RemoveHandler(std::optional<std::string_view> key, const HandlerKind& kind,
                              const Delegate& handler);
    // argument is null for a publication without argument.
    static void Run(std::optional<std::string_view> key, const Object* argument);
};

}  // namespace AOT
