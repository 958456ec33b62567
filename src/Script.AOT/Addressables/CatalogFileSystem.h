#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace AOT::Addressables {

// The file operations of the catalog cache, on text paths. Any thread (a save
// runs on a worker of the engine's pool); each blocks on the file system.
// Existence tests never throw; every other operation raises std::runtime_error
// whose message names the operation, the path and the system's reason.
class CatalogFileSystem {
public:
    CatalogFileSystem() = delete;

    enum class Operation {
        CreateDirectory,
        DeleteDirectory,
        ReadText,
        WriteBytes,
        WriteText,
        DeleteFile,
        MoveFile,
        SyncDirectory,
    };

    // A regular file (a folder is not a file).
    static bool FileExists(const std::string& path);
    static bool DirectoryExists(const std::string& path);
    // Creates the folder with missing parents, only when it does not exist.
    static void CreateDirectory(const std::string& path);
    // Deletes the folder (with its content when recursive) only when it exists.
    static void DeleteDirectory(const std::string& path, bool recursive);
    // The whole file as text when it exists, else none.
    static std::optional<std::string> ReadText(const std::string& path);
    // Create the file's folder when it is missing, then write the whole file,
    // replacing an existing one, and flush it to the disk (fsync) before
    // returning. Text is written as given (UTF-8, no byte-order mark).
    static void WriteBytes(const std::string& path, std::span<const std::uint8_t> data);
    static void WriteText(const std::string& path, std::string_view content);
    // Deletes the file only when it exists.
    static void DeleteFile(const std::string& path);
    // A plain move (rename) that fails when the target exists.
    static void MoveFile(const std::string& source, const std::string& target);
    // Flushes the folder's entries (creations, deletions, moves) to the disk.
    static void SyncDirectory(const std::string& path);

    // Test seam: called with the operation and its path (a move's source) before
    // each operation but the existence tests, on the thread that runs it; an
    // error it raises fails the operation before it has any effect. An empty
    // function removes it.
    using FaultInjector = std::function<void(Operation operation, const std::string& path)>;
    static void SetFaultInjectorForTests(FaultInjector injector);
};

}  // namespace AOT::Addressables
