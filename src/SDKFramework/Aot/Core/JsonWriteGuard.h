#pragma once

#include <memory>
#include <typeinfo>
#include <utility>

#include <nlohmann/json.hpp>

namespace Brul::SDKFramework {

// Marks one object as being written to JSON on the calling thread for the guard's lifetime. Raises
// std::invalid_argument when the same object (same address and type) is already being written further out
// (an object graph that leads back to itself) and std::length_error when the writes nest deeper than
// MaxDepth. Any thread; each thread has its own record.
class JsonWriteGuard {
public:
    static constexpr int MaxDepth = 256;

    JsonWriteGuard(const void* object, const std::type_info& type);
    ~JsonWriteGuard();
    JsonWriteGuard(const JsonWriteGuard&) = delete;
    JsonWriteGuard& operator=(const JsonWriteGuard&) = delete;
};

// The JSON serializer of SDKUtility::Json::Value: nlohmann's ADL serializer (a type's to_json and
// from_json), with every value written under a JsonWriteGuard, so that a self-referring object fails
// instead of recursing until the stack ends.
template <class T, class SFINAE = void>
struct GuardedJsonSerializer {
    template <class Json, class Value>
    static auto to_json(Json& json, Value&& value)
        -> decltype(nlohmann::adl_serializer<T, SFINAE>::to_json(json, std::forward<Value>(value))) {
        JsonWriteGuard guard(std::addressof(value), typeid(T));
        try {
            nlohmann::adl_serializer<T, SFINAE>::to_json(json, std::forward<Value>(value));
        } catch (...) {
            // `json` may be a value under construction, whose destructor will not run: free what the
            // write gave it so far.
            json = nullptr;
            throw;
        }
    }
    template <class Json, class Value>
    static auto from_json(Json&& json, Value& value)
        -> decltype(nlohmann::adl_serializer<T, SFINAE>::from_json(std::forward<Json>(json), value)) {
        nlohmann::adl_serializer<T, SFINAE>::from_json(std::forward<Json>(json), value);
    }
};

}  // namespace Brul::SDKFramework
