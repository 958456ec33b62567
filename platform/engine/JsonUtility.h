#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform::engine {

// Raised by the JSON mapper. For text that is not JSON the message is the parser's own; for JSON of the
// wrong shape it names the field by its path ("version.metadataDllList[1]") and the expected and found
// kinds.
class JsonException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One public field of a record and its JSON key.
template <class Record, class Value>
struct JsonField {
    const char* name;
    Value Record::*member;
};

template <class Record, class Value>
constexpr JsonField<Record, Value> MakeJsonField(const char* name, Value Record::*member) {
    return {name, member};
}

// A record whose fields are declared with ENGINE_JSON_FIELDS.
template <class T>
concept JsonRecord = requires {
    JsonFieldsOf(std::type_identity<T>{});
};

// The engine's JSON mapper: a strict field mapper between records and JSON objects. Any thread; no
// shared state.
//
// Reading (FromJson):
// - A record is one JSON object whose keys are the declared field names, case-sensitive. Keys that name
//   no field are ignored; a missing key keeps the value the record's construction gave the field.
// - bool takes true/false; std::string a string; std::vector<X> an array of X; a nested record an object.
// - std::optional<X> takes what X takes, or null, which makes it absent; absent differs from "" and [].
// - Anything else (a number where a string belongs, a string where a bool belongs, null for a field that
//   is not optional, an array or a string at the top) raises JsonException naming the field.
// - Text that is empty, only white space or the literal null holds no record: the result is none.
// - Text that is not JSON raises JsonException with the parser's message.
//
// Writing (ToJson): compact UTF-8 text, fields in declaration order, absent optional fields left out
// (reading such text gives the record back). Text that is not valid UTF-8 raises JsonException.
class JsonUtility {
public:
    template <JsonRecord T>
    static std::optional<T> FromJson(std::string_view text);

    template <JsonRecord T>
    static std::string ToJson(const T& record);
};

namespace detail {

// The parsed text; null for text without a value. Raises JsonException with the parser's message.
nlohmann::json ParseJson(std::string_view text);
std::string DumpJson(const nlohmann::ordered_json& value);
[[noreturn]] void RaiseWrongShape(const std::string& path, std::string_view expected,
                                  const nlohmann::json& found);
std::string FieldPath(const std::string& parent, std::string_view name);
std::string ElementPath(const std::string& parent, std::size_t index);

// Read fills a value from JSON, raising JsonException for the wrong shape; Write gives the JSON of a value.
template <class T>
struct JsonValue;

template <>
struct JsonValue<bool> {
    static void Read(const nlohmann::json& json, const std::string& path, bool& value) {
        if (!json.is_boolean())
            RaiseWrongShape(path, "true or false", json);
        value = json.get<bool>();
    }
    static nlohmann::ordered_json Write(bool value) { return value; }
};

template <>
struct JsonValue<std::string> {
    static void Read(const nlohmann::json& json, const std::string& path, std::string& value) {
        if (!json.is_string())
            RaiseWrongShape(path, "a string", json);
        value = json.get_ref<const std::string&>();
    }
    static nlohmann::ordered_json Write(const std::string& value) { return value; }
};

template <class T>
struct JsonValue<std::optional<T>> {
    static void Read(const nlohmann::json& json, const std::string& path, std::optional<T>& value) {
        if (json.is_null()) {
            value.reset();
            return;
        }
        T present{};
        JsonValue<T>::Read(json, path, present);
        value = std::move(present);
    }
    // Called for present values only; absent fields are left out.
    static nlohmann::ordered_json Write(const std::optional<T>& value) { return JsonValue<T>::Write(*value); }
};

template <class T>
struct JsonValue<std::vector<T>> {
    static void Read(const nlohmann::json& json, const std::string& path, std::vector<T>& value) {
        if (!json.is_array())
            RaiseWrongShape(path, "an array", json);
        std::vector<T> elements(json.size());
        for (std::size_t i = 0; i < elements.size(); ++i)
            JsonValue<T>::Read(json[i], ElementPath(path, i), elements[i]);
        value = std::move(elements);
    }
    static nlohmann::ordered_json Write(const std::vector<T>& value) {
        auto array = nlohmann::ordered_json::array();
        for (const auto& element : value)
            array.push_back(JsonValue<T>::Write(element));
        return array;
    }
};

template <class T>
inline constexpr bool IsOptional = false;
template <class T>
inline constexpr bool IsOptional<std::optional<T>> = true;

template <JsonRecord T>
struct JsonValue<T> {
    static void Read(const nlohmann::json& json, const std::string& path, T& record) {
        if (!json.is_object())
            RaiseWrongShape(path, "an object", json);
        std::apply([&](const auto&... field) { (ReadField(json, path, record, field), ...); },
                   JsonFieldsOf(std::type_identity<T>{}));
    }
    static nlohmann::ordered_json Write(const T& record) {
        auto object = nlohmann::ordered_json::object();
        std::apply([&](const auto&... field) { (WriteField(object, record, field), ...); },
                   JsonFieldsOf(std::type_identity<T>{}));
        return object;
    }

private:
    template <class Value>
    static void ReadField(const nlohmann::json& json, const std::string& path, T& record,
                          const JsonField<T, Value>& field) {
        auto member = json.find(field.name);
        if (member == json.end())
            return;
        JsonValue<Value>::Read(*member, FieldPath(path, field.name), record.*field.member);
    }
    template <class Value>
    static void WriteField(nlohmann::ordered_json& object, const T& record,
                           const JsonField<T, Value>& field) {
        const Value& value = record.*field.member;
        if constexpr (IsOptional<Value>) {
            if (!value)
                return;
        }
        object[field.name] = JsonValue<Value>::Write(value);
    }
};

}  // namespace detail

template <JsonRecord T>
std::optional<T> JsonUtility::FromJson(std::string_view text) {
    auto json = detail::ParseJson(text);
    if (json.is_null())
        return std::nullopt;
    T record{};
    detail::JsonValue<T>::Read(json, "", record);
    return record;
}

template <JsonRecord T>
std::string JsonUtility::ToJson(const T& record) {
    return detail::DumpJson(detail::JsonValue<T>::Write(record));
}

}  // namespace platform::engine

// Declares the JSON fields of a record, by the names of its public members, in declaration order. Write it
// after the record, in the record's namespace:
//     ENGINE_JSON_FIELDS(GameSwitchConfig, enableBugly)
#define ENGINE_JSON_FIELDS(Type, ...)                                                          \
    constexpr auto JsonFieldsOf(std::type_identity<Type>) {                                    \
        using JsonRecordType = Type;                                                           \
        return std::tuple{ENGINE_JSON_DETAIL_FOR_EACH(ENGINE_JSON_DETAIL_FIELD, __VA_ARGS__)}; \
    }

#define ENGINE_JSON_DETAIL_FIELD(name) ::platform::engine::MakeJsonField(#name, &JsonRecordType::name)

// Applies a macro to each argument, comma-separated (up to 32 arguments).
#define ENGINE_JSON_DETAIL_FOR_EACH(macro, ...) \
    __VA_OPT__(ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define ENGINE_JSON_DETAIL_FOR_EACH_STEP(macro, first, ...) \
    macro(first) __VA_OPT__(, ENGINE_JSON_DETAIL_FOR_EACH_AGAIN ENGINE_JSON_DETAIL_PARENS(macro, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_FOR_EACH_AGAIN() ENGINE_JSON_DETAIL_FOR_EACH_STEP
#define ENGINE_JSON_DETAIL_PARENS ()
#define ENGINE_JSON_DETAIL_EXPAND(...) ENGINE_JSON_DETAIL_EXPAND3(ENGINE_JSON_DETAIL_EXPAND3(__VA_ARGS__))
#define ENGINE_JSON_DETAIL_EXPAND3(...) ENGINE_JSON_DETAIL_EXPAND2(ENGINE_JSON_DETAIL_EXPAND2(__VA_ARGS__))
#define ENGINE_JSON_DETAIL_EXPAND2(...) ENGINE_JSON_DETAIL_EXPAND1(ENGINE_JSON_DETAIL_EXPAND1(__VA_ARGS__))
#define ENGINE_JSON_DETAIL_EXPAND1(...) ENGINE_JSON_DETAIL_EXPAND0(ENGINE_JSON_DETAIL_EXPAND0(__VA_ARGS__))
#define ENGINE_JSON_DETAIL_EXPAND0(...) __VA_ARGS__
