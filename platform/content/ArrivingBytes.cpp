#include "content/ArrivingBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/WorkerPool.h"

namespace platform::content {

namespace {

// Makes the pages of [start, start + length) present and writable without
// touching the bytes, so that the first write to them does not fault. Only
// whole pages inside the range are asked for, so no neighbouring allocation
// is touched; a kernel without the request leaves the faults where they were.
void PopulateForWriting(const std::uint8_t* start, std::size_t length) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + length) / page * page;
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace

std::shared_ptr<ArrivingBytes> ArrivingBytes::Create(std::size_t capacity) {
    auto arriving = std::shared_ptr<ArrivingBytes>(new ArrivingBytes(capacity));
    arriving->PageInAhead();
    return arriving;
}

ArrivingBytes::ArrivingBytes(std::size_t capacity) {
    _bytes.reserve(capacity);
    _data = _bytes.data();
}

bool ArrivingBytes::Append(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > _bytes.capacity() - _bytes.size())
        return false;
    _bytes.insert(_bytes.end(), bytes.begin(), bytes.end());
    _arrived = _bytes.size();
    if (_arrived - _submitted >= HashStep) {
        _submitted = _arrived;
        engine::WorkerPool::Submit([self = shared_from_this(), end = _submitted] { self->HashUpTo(end); });
    }
    PageInAhead();
    return true;
}

void ArrivingBytes::PageInAhead() {
    const std::size_t capacity = _bytes.capacity();
    if (_pagedIn >= capacity || _pagedIn - std::min(_pagedIn, _arrived) > PageInStep / 2)
        return;
    const std::size_t begin = std::max(_pagedIn, _arrived);
    _pagedIn = std::min(capacity, begin + PageInStep);
    engine::WorkerPool::Submit(
        [self = shared_from_this(), begin, end = _pagedIn] { self->PageIn(begin, end); });
}

void ArrivingBytes::PageIn(std::size_t begin, std::size_t end) {
    std::lock_guard lock(_pagingIn);
    if (!_finished)
        PopulateForWriting(_data + begin, end - begin);
}

void ArrivingBytes::HashUpTo(std::size_t end) {
    std::lock_guard lock(_hashing);
    if (end <= _hashed)
        return;
    _hasher.Update({_data + _hashed, end - _hashed});
    _hashed = end;
}

std::string ArrivingBytes::FinishHash() {
    {
        std::lock_guard lock(_pagingIn);
        _finished = true;
    }
    HashUpTo(_arrived);
    std::lock_guard lock(_hashing);
    return _hasher.Finish();
}

}  // namespace platform::content
