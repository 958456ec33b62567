#pragma once

#include <type_traits>

#include "reflection/Type.h"

namespace platform::reflection {

// Completes the registration of a type T: what Module::AddType returns. List
// every base type that a caller will test or cast to (the engine asks for
// Component), including indirect ones; bases are not followed transitively.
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

    const Type& GetType() const { return _type; }

private:
    Type& _type;
};

}  // namespace platform::reflection
