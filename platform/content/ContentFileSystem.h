#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "content/FileResult.h"

namespace platform::content {

// The file layer of the content system: local catalogs and bundles, and the
// bundle cache. Any thread; each operation blocks on the file system and never
// throws but for allocation failure. A failure gives the system's reason.
class ContentFileSystem {
public:
    ContentFileSystem() = delete;

    enum class Operation { Read, CreateDirectories, Write, Rename, Remove, List };

    // A regular file (a folder is not one). Never fails.
    static bool IsFile(const std::string& path);
    // Whether anything is at the path.
    static FileResult<bool> Exists(const std::string& path);

    // The whole regular file, with `spareCapacity` more bytes reserved behind
    // its end.
    static FileResult<std::vector<std::uint8_t>> ReadBytes(const std::string& path);
    static FileResult<std::string> ReadText(const std::string& path, std::size_t spareCapacity = 0);

    // The folder with its missing parents; nothing when it exists.
    static FileResult<> CreateDirectories(const std::string& path);
    // Writes the whole file, replacing one that exists. Not flushed to the
    // disk: after a crash the file may be short or torn, so what is written
    // here is checked when it is read back (the bundle cache checks size and
    // content hash).
    static FileResult<> Write(const std::string& path, std::span<const std::uint8_t> bytes);
    // A rename that replaces the target.
    static FileResult<> Rename(const std::string& source, const std::string& target);
    // A file or a folder with all its content; nothing when the path is free.
    static FileResult<> Remove(const std::string& path);

    struct Entry {
        std::string name;
        bool isDirectory = false;
    };
    // The entries of a folder, in no particular order.
    static FileResult<std::vector<Entry>> List(const std::string& folder);

    // Test seam: called with the operation and its path (a rename's source)
    // before each operation but the existence tests, on the thread that runs
    // it; a failure it gives fails the operation before it has any effect. An
    // empty function removes it.
    using FaultInjector = std::function<FileResult<>(Operation operation, const std::string& path)>;
    static void SetFaultInjectorForTests(FaultInjector injector);
};

}  // namespace platform::content
