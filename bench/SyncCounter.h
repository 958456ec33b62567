#pragma once

#include <cstddef>

// Counts the program's calls of fsync and fdatasync, its own and those of the libraries it loads
// (SyncCounter.cpp interposes both and passes each call on). Any thread.
namespace sync_counter {

// Calls of fsync and fdatasync so far.
std::size_t SyncCalls();

}  // namespace sync_counter
