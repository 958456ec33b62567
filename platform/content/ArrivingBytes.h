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
// pool while they arrive, a step at a time. The pool also brings the buffer's
// pages into memory a little ahead of the bytes, so that copying a piece in
// does not stop the main thread on page faults; it never goes further ahead
// than that, so room that a catalog overstates costs no memory. Held by a
// shared pointer, which the pool's jobs share.
class ArrivingBytes : public std::enable_shared_from_this<ArrivingBytes> {
public:
    // Bytes hashed by one job of the pool.
    static constexpr std::size_t HashStep = 1 << 20;
    // Bytes whose pages one job of the pool brings in; the next job is
    // submitted once the bytes reach the middle of the last one's.
    static constexpr std::size_t PageInStep = 4 << 20;

    // Main thread. Reserves room for `capacity` bytes; the buffer never moves.
    // Raises std::bad_alloc when the room cannot be had.
    static std::shared_ptr<ArrivingBytes> Create(std::size_t capacity);

    // Main thread. Appends the bytes when they fit in the room; false, and
    // nothing appended, when they do not.
    bool Append(std::span<const std::uint8_t> bytes);
    // Main thread: how many have arrived.
    std::size_t Size() const { return _bytes.size(); }

    // Once no more bytes arrive, on any thread (a worker): the content hash of
    // all of them, hashing what the pool has not yet. Pages are brought in no
    // more after it, so the bytes may then be taken.
    std::string FinishHash();
    // Once no more bytes arrive: all of them, in place.
    std::span<const std::uint8_t> View() const { return {_data, _arrived}; }
    // Once FinishHash has returned, on the thread that called it (or one
    // that waited for it): takes the bytes.
    std::vector<std::uint8_t> Take() { return std::move(_bytes); }

private:
    explicit ArrivingBytes(std::size_t capacity);
    // Hashes up to `end`, in order, whichever job comes first. Any thread.
    void HashUpTo(std::size_t end);
    // Main thread: submits the next job that brings pages in, when the bytes
    // have come close enough to the end of the last one's.
    void PageInAhead();
    // On a worker: brings in the pages of [begin, end) unless the bytes are finished.
    void PageIn(std::size_t begin, std::size_t end);

    // Appended on the main thread only; workers read what came before their
    // job through _data.
    std::vector<std::uint8_t> _bytes;
    const std::uint8_t* _data = nullptr;
    // Main thread: where the last hashing job ends.
    std::size_t _submitted = 0;
    // Main thread: where the last job that brings pages in ends.
    std::size_t _pagedIn = 0;
    // Written on the main thread before the bytes are finished with.
    std::size_t _arrived = 0;

    // Held while a job brings pages in, so that none does once the bytes are finished.
    std::mutex _pagingIn;
    bool _finished = false;

    std::mutex _hashing;
    ContentHasher _hasher;
    std::size_t _hashed = 0;
};

}  // namespace platform::content
