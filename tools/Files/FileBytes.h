#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tools {

// Raised when a tool cannot read or write a file: "cannot read " or "cannot write " + the path + ": " + the
// system's reason, e.g. "cannot read /nope.json: No such file or directory".
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole file. Blocks; raises FileError.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
// Creates or replaces the file with `bytes` (mode 0666 less the process's umask). Blocks; raises
// FileError.
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tools
