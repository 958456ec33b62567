/*
 * Does the JSON mapper's work that needs no templates: parsing, writing, and building the paths
 * and messages of shape errors. Library exceptions leave ParseJson and DumpJson as JsonException,
 * so a caller of the mapper can catch one type. The header's templates extend the path at each
 * nesting level, and RaiseWrongShape puts it in the message.
 */
#include "engine/JsonUtility.h"

#include <algorithm>

#include <fmt/format.h>

namespace platform::engine::detail {

namespace {

bool IsJsonWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view KindOf(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "a bool";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::binary:
            return "binary data";
        case nlohmann::json::value_t::discarded:
            return "nothing";
        default:
            // Signed, unsigned and floating-point values all end up here.
            return "a number";
    }
}

}  // namespace

nlohmann::json ParseJson(std::string_view text) {
    // all_of is true for an empty range, so empty text gives null as well, where the parser would
    // throw.
    if (std::all_of(text.begin(), text.end(), IsJsonWhiteSpace))
        return nullptr;
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw JsonException(error.what());
    }
}

std::string DumpJson(const nlohmann::ordered_json& value) {
    try {
        return value.dump();
    } catch (const nlohmann::json::exception& error) {
        throw JsonException(error.what());
    }
}

void RaiseWrongShape(const std::string& path, std::string_view expected, const nlohmann::json& found) {
    // FromJson starts with an empty path, so an empty one means the root value.
    if (path.empty())
        throw JsonException(fmt::format("expected {} at the top, found {}", expected, KindOf(found)));
    throw JsonException(fmt::format("field \"{}\": expected {}, found {}", path, expected, KindOf(found)));
}

std::string FieldPath(const std::string& parent, std::string_view name) {
    // No dot follows the root: "" and "a" give "a", then "a" and "b" give "a.b".
    return parent.empty() ? std::string(name) : fmt::format("{}.{}", parent, name);
}

std::string ElementPath(const std::string& parent, std::size_t index) {
    return fmt::format("{}[{}]", parent, index);
}

}  // namespace platform::engine::detail
