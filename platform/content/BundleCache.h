#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/ExpectedBundle.h"
#include "content/FileResult.h"

namespace platform::content {

// The downloaded bundles kept in the persistent data folder:
// BundleCacheFolder / bundle name / content hash. Files go through
// ContentFileSystem; blocks on the file system; never throws but for
// allocation failure.
class BundleCache {
public:
    BundleCache() = delete;

    // The cache folder under the persistent data folder of the engine's
    // settings. Main thread.
    static std::filesystem::path Folder();
    static std::filesystem::path PathOf(const ExpectedBundle& bundle);

    // Makes the cache folder.
    static FileResult<> Prepare();

    // The cached copy when it is intact (size and content hash); a damaged one
    // is deleted.
    static std::optional<std::vector<std::uint8_t>> ReadIntact(const ExpectedBundle& bundle);

    // Keeps the bytes under the bundle's name and hash: written under a
    // temporary name and renamed, so the cache never holds half a bundle under
    // its hash. On failure the temporary is removed.
    static FileResult<> Store(const ExpectedBundle& bundle, const std::vector<std::uint8_t>& bytes);

    // Deletes every cached bundle whose (name, hash) is not kept, stray files
    // and temporaries too, and name folders left empty.
    using Kept = std::set<std::pair<std::string, std::string>, std::less<>>;
    static FileResult<> Clean(const Kept& kept);
};

}  // namespace platform::content
