#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "content/ContentHash.h"

namespace platform::content {

// Bytes that arrive on the main thread (a download's body), kept in one buffer
// reserved for them, with their content hash computed on the engine's worker
// pool while they arrive, a step at a time. Held by a shared pointer, which
// the hashing jobs share.
class ArrivingBytes : public std::enable_shared_from_this<ArrivingBytes> {
public:
    // Bytes hashed by one job of the pool.
    static constexpr std::size_t HashStep = 1 << 20;

    // Reserves room for `capacity` bytes; the buffer never moves. Raises
    // std::bad_alloc when the room cannot be had.
    static std::shared_ptr<ArrivingBytes> Create(std::size_t capacity);

    // Main thread. Appends the bytes when they fit in the room; false, and
    // nothing appended, when they do not.
    bool Append(std::span<const std::uint8_t> bytes);
    // Main thread: how many have arrived.
    std::size_t Size() const { return _bytes.size(); }

    // Once no more bytes arrive, on any thread (a worker): the content hash of
    // all of them, hashing what the pool has not yet.
    std::string FinishHash();
    // Once no more bytes arrive: all of them, in place.
    std::span<const std::uint8_t> View() const { return {_data, _arrived}; }
    // Main thread, once FinishHash has returned: takes the bytes.
    std::vector<std::uint8_t> Take() { return std::move(_bytes); }

private:
    explicit ArrivingBytes(std::size_t capacity);
    // Hashes up to `end`, in order, whichever job comes first. Any thread.
    void HashUpTo(std::size_t end);

    // Appended on the main thread only; workers read what came before their
    // job through _data.
    std::vector<std::uint8_t> _bytes;
    const std::uint8_t* _data = nullptr;
    // Main thread: where the last hashing job ends.
    std::size_t _submitted = 0;
    // Written on the main thread before the bytes are finished with.
    std::size_t _arrived = 0;

    std::mutex _hashing;
    ContentHasher _hasher;
    std::size_t _hashed = 0;
};

}  // namespace platform::content
