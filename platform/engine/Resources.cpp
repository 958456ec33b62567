#include "engine/Resources.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/EngineSettings.h"

namespace platform::engine {

namespace {

bool IsInsideFolder(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return false;
    std::filesystem::path relative(name);
    if (relative.is_absolute())
        return false;
    for (auto& part : relative)
        if (part == "..")
            return false;
    return true;
}

bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::optional<std::filesystem::path> Resources::Find(std::string_view name) {
    if (!IsInsideFolder(name))
        return std::nullopt;
    auto base = EngineSettings::Current().resourcesFolder / std::filesystem::path(name);
    for (const char* extension : {".json", ".txt", ".bytes", ""}) {
        auto candidate = base;
        candidate += extension;
        if (IsRegularFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
    auto path = Find(name);
    if (!path)
        return std::nullopt;
    std::ifstream file(*path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        return std::nullopt;
    return std::move(text).str();
}

}  // namespace platform::engine
