#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "SDKFramework/Aot/Core/JsonWriteGuard.h"
#include "engine/Log.h"
#include "reflection/Member.h"
#include "reflection/Type.h"

namespace Brul::SDKFramework {

// Utilities of the SDK bridge that never let an error escape: a failure is
// logged and gives the empty result. Main thread for Reflection (its type
// cache is not locked); Json has no shared state (any thread).
struct SDKUtility {
    // The error's full text: its kind and message.
    static std::string DescribeError(const std::exception& error);
    // A type's C++ name without namespaces ("Panel" for "Qel::UI::Panel").
    static std::string ShortTypeName(const std::type_info& type);

    // JSON through nlohmann's library: T is written and read through its
    // to_json/from_json on Json::Value. Output is compact, members in the
    // order to_json writes them (a type writes them in declaration order).
    // An object that leads back to itself, or nests deeper than
    // JsonWriteGuard::MaxDepth, cannot be written.
    struct Json {
        // An order-keeping JSON value whose conversions are guarded against
        // cycles and depth.
        using Value =
            nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                 std::uint64_t, double, std::allocator, GuardedJsonSerializer>;

        template <class T>
        static std::string Serialize(const T& obj) {
            return ToJson(obj, false);
        }
        // The JSON text of `obj`; with `ignoreNulls` object members whose value
        // is null are left out. "" and the error line on failure.
        template <class T>
        static std::string ToJson(const T& obj, bool ignoreNulls) {
            try {
                Value json = obj;
                if (ignoreNulls)
                    DropNulls(json);
                return json.dump();
            } catch (const std::exception& error) {
                platform::engine::Log::Error("[SDKUtility.Json] ToJson failed: " + DescribeError(error));
                return "";
            }
        }
        // `json` read as a T; T's default for an empty text (no log line) and
        // on failure (with the error line).
        template <class T>
        static T ToObject(std::string_view json) {
            if (json.empty())
                return T{};
            try {
                return Value::parse(json).get<T>();
            } catch (const std::exception& error) {
                platform::engine::Log::Error("[SDKUtility.Json] ToObject<" + ShortTypeName(typeid(T)) +
                                             "> failed: " + DescribeError(error));
                return T{};
            }
        }
        template <class T>
        static T DeSerialize(std::string_view json) {
            return ToObject<T>(json);
        }
        // `json` read as a new object of a type named at run time, through the
        // reader its registration gave it (JsonReaderOf); the empty object for
        // no type or an empty text (no log line) and on failure (with the
        // error line).
        static platform::reflection::Object ToObject(const platform::reflection::Type* objectType,
                                                     std::string_view json);
        // The reader a registration gives T (TypeBuilder::JsonReader): T's
        // from_json.
        template <class T>
        static std::function<std::shared_ptr<T>(std::string_view)> JsonReaderOf() {
            return [](std::string_view text) { return std::make_shared<T>(Value::parse(text).get<T>()); };
        }

    private:
        static void DropNulls(Value& json);
    };

    // Types by module name and full class name through the reflection
    // registry, with a cache of the types found.
    struct Reflection {
        // A new object of the named class made with its constructor without
        // arguments, when it is a T (T itself or a registered base); null
        // otherwise. Logs how the type resolved, and any failure.
        template <class T>
        static std::shared_ptr<T> CreateInstance(std::string_view assemblyName, std::string_view className) {
            if (className.empty())
                return nullptr;
            try {
                const platform::reflection::Type* type = ResolveType(assemblyName, className);
                platform::engine::Log::Info(
                    std::string("[SDKUtility.Reflection] CreateInstance resolve type ") +
                    (type ? "success" : "null") + " " + (type ? type->FullName() : std::string()));
                if (!type)
                    return nullptr;
                return CreateInstanceFromType<T>(*type);
            } catch (const std::exception& error) {
                platform::engine::Log::Error("[SDKUtility.Reflection] Failed to create instance of " +
                                             std::string(className) + ": " + DescribeError(error));
                return nullptr;
            }
        }

        // Reads the public static property `staticPropertyName` declared by
        // the named class and calls its public instance method `methodName`
        // (looked up on that class) on the value with `args`, dropping the
        // result. True when the method was called.
        static bool InvokeStaticPropertyInstanceMethod(std::string_view assemblyName,
                                                       std::string_view className,
                                                       std::string_view staticPropertyName,
                                                       std::string_view methodName,
                                                       const platform::reflection::Arguments& args);

        // Test-only: empties the type cache (it holds pointers into the
        // registry, which tests reset).
        static void ResetForTests();

    private:
        static const platform::reflection::Type* ResolveType(std::string_view assemblyName,
                                                             std::string_view className);

        template <class T>
        static std::shared_ptr<T> CreateInstanceFromType(const platform::reflection::Type& type) {
            platform::reflection::Object object;
            try {
                object = type.Construct();
            } catch (const std::exception& error) {
                platform::engine::Log::Error("[SDKUtility.Reflection] Activator failed for " + type.Name() +
                                             ": " + DescribeError(error));
                return nullptr;
            }
            return object.Share<T>();
        }
    };
};

}  // namespace Brul::SDKFramework
