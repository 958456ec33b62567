#pragma once

#include <filesystem>
#include <string_view>

namespace platform::engine {

// For tests: a clean engine for the lifetime of the scope. The constructor
// resets the engine (Engine::ResetForTests), turns on the virtual clock and
// points the three folders of the EngineSettings at "resources", "assets" and
// "data" in a new temporary directory; the destructor resets the engine again
// and removes the directory. Main thread.
class EngineTestScope {
public:
    EngineTestScope();
    ~EngineTestScope();
    EngineTestScope(const EngineTestScope&) = delete;
    EngineTestScope& operator=(const EngineTestScope&) = delete;

    const std::filesystem::path& Folder() const { return _folder; }
    // Writes a file into the resources folder (`fileName` with its extension,
    // e.g. "scenes.json"), creating folders as needed. Raises
    // std::runtime_error when it cannot.
    void WriteResource(std::string_view fileName, std::string_view text) const;

private:
    std::filesystem::path _folder;
};

}  // namespace platform::engine
