#include "reflection/Registry.h"

#include <memory>

namespace platform::reflection {

namespace {

std::vector<std::unique_ptr<Module>>& AllModules() {
    static std::vector<std::unique_ptr<Module>> modules;
    return modules;
}

}  // namespace

Module& Registry::AddModule(std::string name) {
    if (name.empty())
        throw ReflectionError("a module needs a name");
    return *AllModules().emplace_back(std::make_unique<Module>(std::move(name)));
}

const Module* Registry::FindModule(std::string_view name) {
    for (auto& module : AllModules())
        if (module->Name() == name)
            return module.get();
    return nullptr;
}

std::vector<const Module*> Registry::Modules() {
    std::vector<const Module*> modules;
    for (auto& module : AllModules())
        modules.push_back(module.get());
    return modules;
}

const Type* Registry::FindType(std::string_view fullName) {
    for (auto& module : AllModules())
        if (auto* type = module->FindType(fullName))
            return type;
    return nullptr;
}

void Registry::ResetForTests() {
    AllModules().clear();
}

}  // namespace platform::reflection
