#include "reflection/Type.h"

#include "reflection/Module.h"
#include "reflection/ReflectionError.h"

namespace platform::reflection {

Type::Type(const Module& module, std::string fullName, std::type_index cppType,
           std::function<std::shared_ptr<void>()> construct)
    : _module(module), _fullName(std::move(fullName)), _cppType(cppType), _construct(std::move(construct)) {
    auto dot = _fullName.rfind('.');
    _name = dot == std::string::npos ? _fullName : _fullName.substr(dot + 1);
    _namespace = dot == std::string::npos ? std::string() : _fullName.substr(0, dot);
}

Object Type::Construct() const {
    if (!_construct)
        throw ReflectionError("type " + _fullName + " has no constructor without arguments");
    return Object(*this, _construct());
}

Object Type::ReadJson(std::string_view text) const {
    if (!_readJson)
        throw ReflectionError("type " + _fullName + " has no JSON reader");
    return Object(*this, _readJson(text));
}

bool Type::IsA(std::type_index type) const {
    if (type == _cppType)
        return true;
    for (auto& base : _bases)
        if (base.type == type)
            return true;
    return false;
}

std::vector<std::type_index> Type::BaseTypes() const {
    std::vector<std::type_index> types;
    for (auto& base : _bases)
        types.push_back(base.type);
    return types;
}

void* Type::Cast(void* instance, std::type_index target) const {
    if (!instance)
        return nullptr;
    if (target == _cppType)
        return instance;
    for (auto& base : _bases)
        if (base.type == target)
            return base.cast(instance);
    return nullptr;
}

const StaticProperty* Type::FindStaticProperty(std::string_view name) const {
    for (auto& property : _staticProperties)
        if (property.Name() == name)
            return &property;
    return nullptr;
}

std::vector<const Method*> Type::FindMethods(std::string_view name, bool isStatic) const {
    std::vector<const Method*> methods;
    for (auto& method : _methods)
        if (method.Name() == name && method.IsStatic() == isStatic)
            methods.push_back(&method);
    return methods;
}

const Method* Type::FindMethod(std::string_view name, bool isStatic) const {
    auto methods = FindMethods(name, isStatic);
    if (methods.size() > 1)
        throw ReflectionError("type " + _fullName + " has several " + (isStatic ? "static" : "instance") +
                              " methods named " + std::string(name));
    return methods.empty() ? nullptr : methods.front();
}

Object::Object(const Type& type, std::shared_ptr<void> instance)
    : _type(&type), _instance(std::move(instance)) {}

void* Object::Cast(std::type_index target) const {
    return _type ? _type->Cast(_instance.get(), target) : nullptr;
}

}  // namespace platform::reflection
