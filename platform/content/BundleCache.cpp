/*
 * Keeps bundles on disk under their name and hash, so that a bundle whose content changes gets a
 * new path beside the old one. Store publishes a file by renaming a finished temporary, ReadIntact
 * checks the bytes again on the way out and drops a copy that does not match, and Clean removes
 * what the caller no longer keeps.
 */
#include "content/BundleCache.h"

#include "content/ContentFileSystem.h"
#include "content/ContentSystem.h"
#include "engine/EngineSettings.h"

namespace platform::content {

namespace fs = std::filesystem;
using Files = ContentFileSystem;

fs::path BundleCache::Folder() {
    return engine::EngineSettings::Current().persistentDataFolder / ContentSystem::BundleCacheFolder;
}

std::string BundleCache::PathOf(const ExpectedBundle& bundle) {
    return (Folder() / bundle.name / bundle.hash).string();
}

FileResult<> BundleCache::Prepare() {
    return Files::CreateDirectories(Folder().string());
}

std::optional<std::vector<std::uint8_t>> BundleCache::ReadIntact(const std::string& path,
                                                                 const ExpectedBundle& bundle) {
    if (!Files::IsFile(path))
        return std::nullopt;
    auto read = Files::ReadBytes(path);
    // A failed read ends like a mismatch: the file is removed, whether or not that works, and the
    // caller sees only a missing copy.
    if (read && !bundle.Mismatch(read.Value()))
        return std::move(read.Value());
    (void)Files::Remove(path);
    return std::nullopt;
}

FileResult<> BundleCache::Store(const std::string& path, std::span<const std::uint8_t> bytes) {
    // In the same folder as the final file, so that the rename does not cross file systems.
    const std::string temporary = path + ".tmp";
    auto stored = Files::CreateDirectories(fs::path(path).parent_path().string());
    if (stored)
        stored = Files::Write(temporary, bytes);
    if (stored)
        stored = Files::Rename(temporary, path);
    if (!stored)
        (void)Files::Remove(temporary);
    return stored;
}

// Stops at the first failure, with earlier deletions already done. With only (ui, h1) kept, ui/h1
// stays, ui/h2 and ui/h1.tmp go, and a folder named old that holds just h3 goes whole.
FileResult<> BundleCache::Clean(const Kept& kept) {
    const std::string folder = Folder().string();
    auto exists = Files::Exists(folder);
    if (!exists)
        return FileResult<>::Failure(exists.Error());
    // No folder yet means nothing to clean, which is success.
    if (!exists.Value())
        return {};
    auto names = Files::List(folder);
    if (!names)
        return FileResult<>::Failure(names.Error());
    for (const auto& name : names.Value()) {
        const std::string nameFolder = (fs::path(folder) / name.name).string();
        if (!name.isDirectory) {
            if (auto removed = Files::Remove(nameFolder); !removed)
                return removed;
            continue;
        }
        auto files = Files::List(nameFolder);
        if (!files)
            return FileResult<>::Failure(files.Error());
        bool empty = true;
        for (const auto& file : files.Value()) {
            if (kept.contains(std::pair(name.name, file.name))) {
                empty = false;
                continue;
            }
            if (auto removed = Files::Remove((fs::path(nameFolder) / file.name).string()); !removed)
                return removed;
        }
        if (empty) {
            if (auto removed = Files::Remove(nameFolder); !removed)
                return removed;
        }
    }
    return {};
}

}  // namespace platform::content
