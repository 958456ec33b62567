#include "SDKFramework/Aot/Core/SDKUtility.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>

#include "reflection/Registry.h"

namespace Brul::SDKFramework {

using platform::engine::Log;
using platform::reflection::Registry;
using platform::reflection::Type;

namespace {

std::string Demangle(const char* name) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string text = status == 0 && demangled ? demangled : name;
    std::free(demangled);
    return text;
}

std::map<std::string, const Type*, std::less<>>& TypeCache() {
    static std::map<std::string, const Type*, std::less<>> cache;
    return cache;
}

}  // namespace

std::string SDKUtility::DescribeError(const std::exception& error) {
    return Demangle(typeid(error).name()) + ": " + error.what();
}

std::string SDKUtility::ShortTypeName(const std::type_info& type) {
    std::string name = Demangle(type.name());
    // Namespaces end at the last "::" before any template arguments.
    auto end = name.find('<');
    auto colon = name.rfind("::", end);
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

platform::reflection::Object SDKUtility::Json::ToObject(const platform::reflection::Type* objectType,
                                                        std::string_view json) {
    if (!objectType || json.empty())
        return {};
    try {
        return objectType->ReadJson(json);
    } catch (const std::exception& error) {
        platform::engine::Log::Error("[SDKUtility.Json] ToObject(" + objectType->Name() +
                                     ") failed: " + DescribeError(error));
        return {};
    }
}

void SDKUtility::Json::DropNulls(Value& json) {
    if (json.is_object()) {
        for (auto member = json.begin(); member != json.end();) {
            if (member->is_null()) {
                member = json.erase(member);
            } else {
                DropNulls(*member);
                ++member;
            }
        }
    } else if (json.is_array()) {
        for (auto& element : json)
            DropNulls(element);
    }
}

const Type* SDKUtility::Reflection::ResolveType(std::string_view assemblyName, std::string_view className) {
    std::string key = std::string(assemblyName) + ":" + std::string(className);
    auto& cache = TypeCache();
    if (auto cached = cache.find(key); cached != cache.end())
        return cached->second;

    const Type* type = nullptr;
    // The assembly-qualified lookup: the first module of that name.
    if (!assemblyName.empty())
        if (auto* module = Registry::FindModule(assemblyName))
            type = module->FindType(className);
    // The plain lookup: this layer's own module.
    if (!type)
        if (auto* core = Registry::FindModule("BrulSDK.Aot.Core"))
            type = core->FindType(className);
    if (!type)
        for (auto* module : Registry::Modules())
            if (assemblyName.empty() || module->Name() == assemblyName)
                if ((type = module->FindType(className)))
                    break;

    if (type) {
        cache.emplace(std::move(key), type);
        return type;
    }
    if (!assemblyName.empty())
        Log::Warning("[SDKUtility.Reflection] Type " + std::string(className) + " not found in assembly " +
                     std::string(assemblyName));
    return nullptr;
}

bool SDKUtility::Reflection::InvokeStaticPropertyInstanceMethod(std::string_view assemblyName,
                                                                std::string_view className,
                                                                std::string_view staticPropertyName,
                                                                std::string_view methodName,
                                                                const platform::reflection::Arguments& args) {
    if (className.empty() || staticPropertyName.empty() || methodName.empty())
        return false;
    try {
        const Type* type = ResolveType(assemblyName, className);
        if (!type)
            return false;
        auto* property = type->FindStaticProperty(staticPropertyName);
        if (!property)
            return false;
        auto value = property->GetValue();
        if (!value)
            return false;
        auto* method = type->FindMethod(methodName, false);
        if (!method)
            return false;
        method->Invoke(value, args);
        return true;
    } catch (const std::exception& error) {
        Log::Error("[SDKUtility.Reflection] Failed to invoke " + std::string(className) + "." +
                   std::string(methodName) + ": " + DescribeError(error));
        return false;
    }
}

void SDKUtility::Reflection::ResetForTests() {
    TypeCache().clear();
}

}  // namespace Brul::SDKFramework
