/*
 * Replaces global operator new and delete to count heap bytes in atomics that threads share. A new
 * raises the live count and then the peak; a delete lowers only the live count. To measure some
 * work, read the live bytes, reset the peak, run it and subtract.
 */
#include "HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

}  // namespace

namespace heap_counter {

std::size_t Allocations() {
    return allocations.load();
}
std::size_t LiveBytes() {
    return liveBytes.load();
}
std::size_t PeakBytes() {
    return peakBytes.load();
}
void ResetPeak() {
    peakBytes = liveBytes.load();
}

}  // namespace heap_counter

// The replaced operators pair malloc with free; GCC cannot see that through
// inlining into the standard containers.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    // malloc(0) may return null, which would be taken for exhaustion below.
    void* pointer = std::malloc(size == 0 ? 1 : size);
    if (!pointer)
        throw std::bad_alloc();
    ++allocations;
    // Usable size, not requested size, so that delete can subtract the same amount from the
    // pointer alone.
    const std::size_t live = liveBytes += malloc_usable_size(pointer);
    std::size_t peak = peakBytes.load();
    // A failed exchange reloads `peak`, so the loop ends once another thread has stored a peak at
    // least as high.
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return pointer;
}
void operator delete(void* pointer) noexcept {
    if (!pointer)
        return;
    // Must precede the free: the block's size can't be read afterwards.
    liveBytes -= malloc_usable_size(pointer);
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    operator delete(pointer);
}
