#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::content {

// A bundle opened from its bytes: a zip archive whose entries are the assets.
// Any thread (one object per thread); never throws but for allocation failure.
// Bundles come from the server, so nothing in one is trusted: an entry's size
// is bounded before anything is allocated for it and again while it inflates.
class ContentBundle {
public:
    // The largest uncompressed entry: the build setting CONTENT_MAX_ENTRY_BYTES
    // (64 MiB by default), and at most MaxInflationRatio times the entry's
    // compressed size.
    static const std::uint64_t MaxEntryBytes;
    static constexpr std::uint64_t MaxInflationRatio = 200;

    struct OpenResult {
        std::unique_ptr<ContentBundle> bundle;
        // Set when bundle is null.
        std::string error;
    };
    // Opens the archive in memory, checking its consistency; the bundle keeps
    // (or shares) the bytes, which must not change while it lives.
    static OpenResult Open(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
    static OpenResult Open(std::vector<std::uint8_t> bytes);

    ~ContentBundle();
    ContentBundle(const ContentBundle&) = delete;
    ContentBundle& operator=(const ContentBundle&) = delete;

    struct ReadResult {
        std::optional<std::vector<std::uint8_t>> bytes;
        // Set when bytes is none.
        std::string error;
    };
    // The whole content of the entry with exactly this name. Fails for an entry
    // past the bounds above, or whose data holds more or fewer bytes than its
    // header states.
    ReadResult Read(std::string_view entryName) const;

private:
    ContentBundle() = default;

    std::shared_ptr<const std::vector<std::uint8_t>> _bytes;
    void* _archive = nullptr;
};

}  // namespace platform::content
