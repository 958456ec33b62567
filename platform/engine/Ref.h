#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "engine/EngineObject.h"

namespace platform::engine {

// Raised when code goes through a Ref that is none.
class MissingReferenceError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A weak reference to an engine object (GameObject, Component or a class
// derived from them). It never keeps the object alive: once the object is
// destroyed, the reference compares equal to nullptr at once. Two references
// are equal when they name the same live object or are both none. Main thread.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : _life(object ? object->_life : nullptr), _object(object) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : _life(other._life), _object(other._object) {}

    // The object, or nullptr once it is destroyed.
    T* Get() const { return _life && _life->alive ? _object : nullptr; }
    // Raise MissingReferenceError when the reference is none.
    T* operator->() const { return &**this; }
    T& operator*() const {
        if (T* object = Get())
            return *object;
        throw MissingReferenceError(
            "engine object used through a reference that is none (destroyed or never set)");
    }
    explicit operator bool() const { return Get() != nullptr; }

    friend bool operator==(const Ref& ref, std::nullptr_t) { return !ref; }
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return Get() == other.Get();
    }

private:
    template <class>
    friend class Ref;

    std::shared_ptr<const detail::ObjectLife> _life;
    T* _object = nullptr;
};

}  // namespace platform::engine
