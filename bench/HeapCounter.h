#pragma once

#include <cstddef>

// Counts what the program's operator new hands out (HeapCounter.cpp replaces
// the global operators). Any thread.
namespace heap_counter {

// Calls of operator new so far.
std::size_t Allocations();
// Bytes allocated and not yet freed.
std::size_t LiveBytes();
// The highest LiveBytes since the last ResetPeak.
std::size_t PeakBytes();
void ResetPeak();

}  // namespace heap_counter
