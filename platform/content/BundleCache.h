#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "content/ExpectedBundle.h"
#include "content/FileResult.h"

namespace platform::content {

// The downloaded bundles kept in the persistent data folder:
// BundleCacheFolder / bundle name / content hash. Files go through
// ContentFileSystem; each operation blocks on the file system and never throws
// but for allocation failure.
class BundleCache {
public:
    BundleCache() = delete;

    // The cache folder under the persistent data folder of the engine's
    // settings, and a bundle's file in it. Main thread.
    static std::filesystem::path Folder();
    static std::string PathOf(const ExpectedBundle& bundle);

    // Makes the cache folder. Main thread.
    static FileResult<> Prepare();

    // The copy at `path` (PathOf the bundle) when it is intact (size and
    // content hash); a damaged one is deleted. Any thread.
    static std::optional<std::vector<std::uint8_t>> ReadIntact(const std::string& path,
                                                               const ExpectedBundle& bundle);

    // Keeps the bytes at `path` (PathOf their bundle): written under a
    // temporary name and renamed, so that a failed write never leaves half a
    // bundle under its hash. Not flushed to the disk: a copy that a crash cut
    // short or tore fails ReadIntact's check, which deletes it, and the bundle
    // is downloaded again. On failure the temporary is removed. Any thread.
    static FileResult<> Store(const std::string& path, std::span<const std::uint8_t> bytes);

    // Deletes every cached bundle whose (name, hash) is not kept, stray files
    // and temporaries too, and name folders left empty. Main thread.
    using Kept = std::set<std::pair<std::string, std::string>, std::less<>>;
    static FileResult<> Clean(const Kept& kept);
};

}  // namespace platform::content
