#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "reflection/ReflectionError.h"
#include "reflection/Type.h"
#include "reflection/TypeBuilder.h"

namespace platform::reflection {

// A code module known by its simple name ("BrulSDK.Aot.Android"), holding the
// types it registered. Made by Registry::AddModule; a library fills it from its
// registration function, e.g. `void RegisterReflectionTypes(Module&)`, which
// the player or a test calls (static libraries would drop self-registering
// objects). Main thread.
class Module {
public:
    explicit Module(std::string name);
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const std::string& Name() const { return _name; }

    // Registers the C++ type T under its full name with namespace ("Qel.UI.
    // MessagePanel", or "EntryScene" for no namespace). Raises ReflectionError
    // for an empty name or a full name this module already has.
    template <class T>
    TypeBuilder<T> AddType(std::string fullName) {
        std::function<std::shared_ptr<void>()> construct;
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            construct = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
        return TypeBuilder<T>(Add(std::move(fullName), typeid(T), std::move(construct)));
    }

    // The type with exactly this full name (case-sensitive), or nullptr.
    const Type* FindType(std::string_view fullName) const;
    // Every type of the module, in registration order.
    std::vector<const Type*> Types() const;

private:
    Type& Add(std::string fullName, std::type_index cppType,
              std::function<std::shared_ptr<void>()> construct);

    std::string _name;
    std::vector<std::unique_ptr<Type>> _types;
    std::map<std::string, const Type*, std::less<>> _byName;
};

}  // namespace platform::reflection
