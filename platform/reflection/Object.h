#pragma once

#include <memory>
#include <typeindex>
#include <typeinfo>

namespace platform::reflection {

class Type;

// A type-erased reference to an instance, carrying the instance's registered
// type; what Type::Construct gives. Copies share the instance, the last one
// destroys it (with the instance's own destructor, whatever the copies were
// cast to). Main thread, like the registry.
class Object {
public:
    Object() = default;
    Object(const Type& type, std::shared_ptr<void> instance);

    // The instance's type; nullptr for the empty object.
    const Type* GetType() const { return _type; }
    explicit operator bool() const { return _instance != nullptr; }

    // The instance as a T when its type is T or names T among its known base
    // types (Type::IsA); nullptr otherwise.
    template <class T>
    T* As() const {
        return static_cast<T*>(Cast(typeid(T)));
    }
    // The same, sharing ownership of the instance.
    template <class T>
    std::shared_ptr<T> Share() const {
        T* object = As<T>();
        return object ? std::shared_ptr<T>(_instance, object) : nullptr;
    }

private:
    void* Cast(std::type_index target) const;

    const Type* _type = nullptr;
    std::shared_ptr<void> _instance;
};

}  // namespace platform::reflection
