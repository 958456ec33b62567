#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::engine {

// Resources packaged with the application, loaded by name from the packaged
// resources folder of the engine settings. A resource named N is the file N
// with the first of the extensions ".json", ".txt", ".bytes" that exists, or
// else the file N itself. Names are plain relative paths inside the folder; a
// name that would leave the folder is not found. Main thread; blocks on the
// file read; never throws.
class Resources {
public:
    // The text of the resource, or none when it does not exist or cannot be read.
    static std::optional<std::string> LoadText(std::string_view name);
    // The file of the resource, or none.
    static std::optional<std::filesystem::path> Find(std::string_view name);
};

}  // namespace platform::engine
