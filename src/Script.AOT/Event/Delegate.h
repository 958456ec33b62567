#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <typeinfo>

namespace AOT {

// The untyped core of an event handler: a free function, or a member function with the object it is called
// on, and the call that runs it. Equal when both call the same function on the same object (or the same
// free function); two absent delegates are equal. Does not own the object. Action is its typed face.
class Delegate {
public:
    // Runs the target; argument points to the argument the target takes, or is null for none.
    using Invoker = void (*)(const Delegate& self, const void* argument);

    // An absent handler.
    Delegate() = default;

    template <class Function>
    requires std::is_function_v<Function>
    static Delegate ForFunction(Function* function, Invoker invoker) {
        return Make(nullptr, function, invoker);
    }

    template <class Class, class Method>
    requires std::is_member_function_pointer_v<Method>
    static Delegate ForMethod(Class* object, Method method, Invoker invoker) {
        return Make(object, method, invoker);
    }

    explicit operator bool() const { return _invoker != nullptr; }

    void Invoke(const void* argument) const { _invoker(*this, argument); }

    // The target as the pointer type it was made with.
    template <class Target>
    Target TargetAs() const {
        Target target;
        std::memcpy(&target, _target.data(), sizeof target);
        return target;
    }

    // The object a member function is called on; null for a free function.
    void* Receiver() const { return _receiver; }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        if (!a || !b)
            return !a && !b;
        return a._receiver == b._receiver && *a._targetType == *b._targetType && a._sameTarget(a, b);
    }

private:
    // Large enough for function pointers and member-function pointers.
    using Storage = std::array<std::byte, 2 * sizeof(void*)>;

    template <class Target>
    static Delegate Make(void* receiver, Target target, Invoker invoker) {
        static_assert(sizeof(Target) <= sizeof(Storage));
        static_assert(std::is_trivially_copyable_v<Target>);
        Delegate delegate;
        std::memcpy(delegate._target.data(), &target, sizeof target);
        delegate._targetType = &typeid(Target);
        delegate._sameTarget = [](const Delegate& a, const Delegate& b) {
            return a.TargetAs<Target>() == b.TargetAs<Target>();
        };
        delegate._receiver = receiver;
        delegate._invoker = invoker;
        return delegate;
    }

    Storage _target{};
    const std::type_info* _targetType = nullptr;
    // Compares the targets of two delegates of this target type.
    bool (*_sameTarget)(const Delegate& a, const Delegate& b) = nullptr;
    void* _receiver = nullptr;
    Invoker _invoker = nullptr;
};

}  // namespace AOT
