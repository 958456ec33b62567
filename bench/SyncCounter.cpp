#include "SyncCounter.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<std::size_t> calls{0};

using SyncFunction = int (*)(int);

SyncFunction Next(const char* name) {
    return reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace sync_counter {

std::size_t SyncCalls() {
    return calls.load();
}

}  // namespace sync_counter

// The executable's definitions win over the C library's for every caller, SQLite included.
extern "C" int fsync(int fd) {
    static const SyncFunction next = Next("fsync");
    ++calls;
    return next(fd);
}

extern "C" int fdatasync(int fd) {
    static const SyncFunction next = Next("fdatasync");
    ++calls;
    return next(fd);
}
