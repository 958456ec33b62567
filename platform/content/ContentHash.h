#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform::content {

// The content hash of a bundle or catalog: lowercase hex SHA-256 of its bytes
// (64 characters). Any thread; never throws but for allocation failure.
std::string ContentHash(std::span<const std::uint8_t> bytes);

// The same hash over bytes given in pieces, in order. One thread at a time;
// never throws but for allocation failure.
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    void Update(std::span<const std::uint8_t> bytes);
    // The hash of everything given; the hasher then starts again empty.
    std::string Finish();

private:
    void* _context;
};

}  // namespace platform::content
