#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "reflection/Member.h"
#include "reflection/Object.h"

namespace platform::reflection {

class Module;

// A type registered with reflection: its full name with namespace, the module
// that registered it, construction without arguments, and the base types the
// registration made known, its public static properties and its public
// methods. Owned by its module; lives until the registry is reset. Main thread.
class Type {
public:
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    // "Qel.UI.MessagePanel"; equals Name() for a type in no namespace.
    const std::string& FullName() const { return _fullName; }
    // The part after the last ".": "MessagePanel".
    const std::string& Name() const { return _name; }
    // The part before the last ".": "Qel.UI"; empty for no namespace.
    const std::string& Namespace() const { return _namespace; }
    const Module& GetModule() const { return _module; }

    // True when the C++ type has an accessible constructor without arguments
    // and is not abstract.
    bool IsConstructible() const { return static_cast<bool>(_construct); }
    // A new instance made with the constructor without arguments. Raises
    // ReflectionError when there is none; an error raised by the constructor
    // passes through unchanged.
    Object Construct() const;

    // True when the registration gave the type a JSON reader.
    bool CanReadJson() const { return static_cast<bool>(_readJson); }
    // A new instance read from JSON text by the registered reader. Raises
    // ReflectionError when there is none; the reader's errors pass through.
    Object ReadJson(std::string_view text) const;

    // True when the type is T itself or T is one of its known base types.
    template <class T>
    bool IsA() const {
        return IsA(typeid(T));
    }
    bool IsA(std::type_index type) const;
    // The C++ type the registration named.
    std::type_index CppType() const { return _cppType; }
    // The known base types, in registration order.
    std::vector<std::type_index> BaseTypes() const;

    // `instance` (of this type) converted to a pointer to `target`; nullptr
    // when the type is not a `target`.
    void* Cast(void* instance, std::type_index target) const;

    // The public static property of this name that the type itself declares
    // (base types' are not searched), or nullptr.
    const StaticProperty* FindStaticProperty(std::string_view name) const;
    // The public methods of this name and binding, in registration order.
    // Inherited methods count when the registration listed them.
    std::vector<const Method*> FindMethods(std::string_view name, bool isStatic) const;
    // The one public method of this name and binding, or nullptr. Raises
    // ReflectionError when several share the name (overloads).
    const Method* FindMethod(std::string_view name, bool isStatic) const;

private:
    friend class Module;
    template <class T>
    friend class TypeBuilder;

    struct Base {
        std::type_index type;
        void* (*cast)(void*);
    };

    Type(const Module& module, std::string fullName, std::type_index cppType,
         std::function<std::shared_ptr<void>()> construct);

    const Module& _module;
    std::string _fullName;
    std::string _name;
    std::string _namespace;
    std::type_index _cppType;
    std::function<std::shared_ptr<void>()> _construct;
    std::function<std::shared_ptr<void>(std::string_view)> _readJson;
    std::vector<Base> _bases;
    std::vector<StaticProperty> _staticProperties;
    std::vector<Method> _methods;
};

}  // namespace platform::reflection
