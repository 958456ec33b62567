/*
 * Wraps POSIX calls and std::filesystem so that file errors come back as FileResult failures
 * instead of exceptions. Operations other than the existence tests ask Inject first and stop on
 * its failure before touching the disk. Both read functions share one template, which sizes its
 * buffer from the open file and fills it in a loop. The injector is the only state the calls
 * share, and a mutex guards it.
 */
#include "content/ContentFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

namespace platform::content {

namespace fs = std::filesystem;

namespace {

struct Injection {
    std::mutex mutex;
    ContentFileSystem::FaultInjector injector;
};

Injection& CurrentInjection() {
    // A function-local static is built on first use, and the language makes that safe when several
    // threads arrive at once.
    static Injection injection;
    return injection;
}

FileResult<> Inject(ContentFileSystem::Operation operation, const std::string& path) {
    auto& injection = CurrentInjection();
    ContentFileSystem::FaultInjector injector;
    {
        // The injector is copied under the lock but called after its release, so it may itself use
        // this class or replace the injector without a deadlock. A call that already holds its
        // copy still runs the old one after a replacement.
        std::lock_guard lock(injection.mutex);
        injector = injection.injector;
    }
    return injector ? injector(operation, path) : FileResult<>();
}

template <class T = std::monostate>
FileResult<T> SystemFailure(int error) {
    return FileResult<T>::Failure(std::strerror(error));
}
template <class T = std::monostate>
FileResult<T> SystemFailure(const std::error_code& error) {
    return FileResult<T>::Failure(error.message());
}

// Reads a whole regular file into `out`, reserving `spareCapacity` behind it.
template <class Buffer>
FileResult<Buffer> Read(const std::string& path, std::size_t spareCapacity) {
    if (auto injected = Inject(ContentFileSystem::Operation::Read, path); !injected)
        return FileResult<Buffer>::Failure(injected.Error());
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SystemFailure<Buffer>(errno);
    struct stat info {};
    // Opening a folder read-only succeeds, so the kind of file has to be tested on the descriptor.
    // Asking the descriptor rather than the path makes sure that the answer is about the file
    // being read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return SystemFailure<Buffer>(error);
    }
    Buffer out;
    // Reserving before resizing gets the memory in one allocation: a file of 1000 bytes with 64
    // spare gives size 1000 and capacity of at least 1064.
    out.reserve(static_cast<std::size_t>(info.st_size) + spareCapacity);
    out.resize(static_cast<std::size_t>(info.st_size));
    std::size_t total = 0;
    while (total < out.size()) {
        const ssize_t count = ::read(fd, reinterpret_cast<char*>(out.data()) + total, out.size() - total);
        // A signal interrupted the call before any byte arrived, so it is simply repeated.
        if (count < 0 && errno == EINTR)
            continue;
        // A count of 0 is the end of the file before the size measured above. A file that grows
        // meanwhile is read only up to that size.
        if (count <= 0) {
            const int error = count < 0 ? errno : 0;
            ::close(fd);
            return count < 0 ? SystemFailure<Buffer>(error)
                             : FileResult<Buffer>::Failure("the file shrank while it was read");
        }
        total += static_cast<std::size_t>(count);
    }
    ::close(fd);
    return out;
}

}  // namespace

bool ContentFileSystem::IsFile(const std::string& path) {
    // The error is dropped on purpose: a path that cannot be examined counts as no file, and
    // passing the code keeps the call from throwing.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

FileResult<bool> ContentFileSystem::Exists(const std::string& path) {
    std::error_code error;
    const bool exists = fs::exists(path, error);
    // A missing path is not an error but gives false; a failure means that the question could not
    // be answered, for instance when a parent folder may not be searched.
    if (error)
        return SystemFailure<bool>(error);
    return exists;
}

FileResult<std::vector<std::uint8_t>> ContentFileSystem::ReadBytes(const std::string& path) {
    return Read<std::vector<std::uint8_t>>(path, 0);
}

FileResult<std::string> ContentFileSystem::ReadText(const std::string& path, std::size_t spareCapacity) {
    return Read<std::string>(path, spareCapacity);
}

FileResult<> ContentFileSystem::CreateDirectories(const std::string& path) {
    if (auto injected = Inject(Operation::CreateDirectories, path); !injected)
        return injected;
    std::error_code error;
    fs::create_directories(path, error);
    // The return value only says whether a folder was created, and is false for an existing one
    // too, so success is judged by the error code.
    if (error)
        return SystemFailure(error);
    return {};
}

FileResult<> ContentFileSystem::Write(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (auto injected = Inject(Operation::Write, path); !injected)
        return injected;
    // O_TRUNC empties an existing file at once, so a failure further on leaves neither the old
    // content nor the whole new one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return SystemFailure(errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // errno is saved because close may overwrite it.
            const int error = errno;
            ::close(fd);
            return SystemFailure(error);
        }
        written += static_cast<std::size_t>(count);
    }
    // Some file systems report a failed write only at close, so its result counts as part of the
    // write.
    if (::close(fd) != 0)
        return SystemFailure(errno);
    return {};
}

FileResult<> ContentFileSystem::Rename(const std::string& source, const std::string& target) {
    if (auto injected = Inject(Operation::Rename, source); !injected)
        return injected;
    // Within one file system the target is replaced atomically; a rename across two of them fails.
    if (::rename(source.c_str(), target.c_str()) != 0)
        return SystemFailure(errno);
    return {};
}

FileResult<> ContentFileSystem::Remove(const std::string& path) {
    if (auto injected = Inject(Operation::Remove, path); !injected)
        return injected;
    std::error_code error;
    // remove_all reports no error for a missing path, and removes a symbolic link itself, not what
    // it points to.
    fs::remove_all(path, error);
    if (error)
        return SystemFailure(error);
    return {};
}

FileResult<std::vector<ContentFileSystem::Entry>> ContentFileSystem::List(const std::string& folder) {
    if (auto injected = Inject(Operation::List, folder); !injected)
        return FileResult<std::vector<Entry>>::Failure(injected.Error());
    std::vector<Entry> entries;
    std::error_code error;
    // The loop is written out because a range-based for would advance with the throwing increment.
    // An error while opening or advancing ends it, and the entries gathered so far are then
    // dropped for the failure.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const bool isDirectory = it->is_directory(error);
        if (error)
            break;
        entries.push_back({it->path().filename().string(), isDirectory});
    }
    if (error)
        return SystemFailure<std::vector<Entry>>(error);
    return entries;
}

void ContentFileSystem::SetFaultInjectorForTests(FaultInjector injector) {
    auto& injection = CurrentInjection();
    std::lock_guard lock(injection.mutex);
    injection.injector = std::move(injector);
}

}  // namespace platform::content
