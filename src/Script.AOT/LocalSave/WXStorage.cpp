#include "Script.AOT/LocalSave/WXStorage.h"

#include <charconv>

namespace AOT::LocalSave {

namespace {

// Shortest text that parses back to the same number, in the one format that
// Parse reads.
template <typename Number>
std::string ToText(Number value) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

template <typename Number>
Number Parse(const std::string& text, Number fallback) {
    Number value{};
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc{} && result.ptr == text.data() + text.size() ? value : fallback;
}

}  // namespace

void WXStorage::SetString(const std::string&, const std::string&) {}
std::string WXStorage::GetString(const std::string&, const std::string& defaultValue) {
    return defaultValue;
}

void WXStorage::SetInt(const std::string& key, std::int32_t value) {
    SetString(key, ToText(value));
}
std::int32_t WXStorage::GetInt(const std::string& key, std::int32_t defaultValue) {
    return Parse(GetString(key, ToText(defaultValue)), defaultValue);
}

void WXStorage::SetFloat(const std::string& key, float value) {
    SetString(key, ToText(value));
}
float WXStorage::GetFloat(const std::string& key, float defaultValue) {
    return Parse(GetString(key, ToText(defaultValue)), defaultValue);
}

void WXStorage::Remove(const std::string&) {}
void WXStorage::Clear() {}
void WXStorage::Save() {}
bool WXStorage::HasKey(const std::string& key) {
    return !GetString(key, {}).empty();
}

std::optional<std::string> WXStorage::GetPreloadedVersionData() {
    return std::nullopt;
}

}  // namespace AOT::LocalSave
