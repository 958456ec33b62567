#include "reflection/Module.h"

namespace platform::reflection {

Module::Module(std::string name) : _name(std::move(name)) {}

Type& Module::Add(std::string fullName, std::type_index cppType,
                  std::function<std::shared_ptr<void>()> construct) {
    if (fullName.empty())
        throw ReflectionError("module " + _name + ": a type needs a full name");
    if (_byName.contains(fullName))
        throw ReflectionError("module " + _name + ": type " + fullName + " is already registered");
    auto& type = *_types.emplace_back(new Type(*this, std::move(fullName), cppType, std::move(construct)));
    _byName.emplace(type.FullName(), &type);
    return type;
}

const Type* Module::FindType(std::string_view fullName) const {
    auto found = _byName.find(fullName);
    return found == _byName.end() ? nullptr : found->second;
}

std::vector<const Type*> Module::Types() const {
    std::vector<const Type*> types;
    for (auto& type : _types)
        types.push_back(type.get());
    return types;
}

}  // namespace platform::reflection
