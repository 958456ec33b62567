/*
 * Carries out file operations with POSIX calls where flushing and exact error codes matter, and
 * with std::filesystem elsewhere. Each operation except the existence tests first passes through
 * Inject, so a test can make it fail, and reports a system error as an exception through Raise.
 * WriteBytes and WriteText share Write, which returns only after the data is flushed. Flushing a
 * file need not cover its folder entry, so a caller that needs a creation, deletion or move to
 * survive a power loss follows it with SyncDirectory.
 */
#include "Script.AOT/Addressables/CatalogFileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace AOT::Addressables {

namespace fs = std::filesystem;

namespace {

CatalogFileSystem::FaultInjector& Injector() {
    static CatalogFileSystem::FaultInjector injector;
    return injector;
}

void Inject(CatalogFileSystem::Operation operation, const std::string& path) {
    // Calling an empty std::function would throw std::bad_function_call, so the usual case without
    // an injector is tested first.
    if (Injector())
        Injector()(operation, path);
}

[[noreturn]] void Raise(std::string_view what, const std::string& path, int error) {
    throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(error));
}
[[noreturn]] void Raise(std::string_view what, const std::string& path, const std::error_code& error) {
    throw std::runtime_error(std::string(what) + " " + path + ": " + error.message());
}

void Write(const std::string& path, const void* data, std::size_t size) {
    const fs::path folder = fs::path(path).parent_path();
    // A bare file name has no parent part, and there is then no folder to create.
    if (!folder.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            Raise("cannot create the folder of", path, error);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Raise("cannot write", path, errno);
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    // write may accept fewer bytes than asked: of 10 bytes it may take 6, and the next round then
    // sends 4 from offset 6. With size 0 the loop is skipped and the file stays empty.
    while (written < size) {
        const ssize_t count = ::write(fd, bytes + written, size - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // Saved before close, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            Raise("cannot write", path, error);
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        Raise("cannot flush", path, error);
    }
    // Some file systems report a write error only on close, so its result counts too.
    if (::close(fd) != 0)
        Raise("cannot write", path, errno);
}

}  // namespace

bool CatalogFileSystem::FileExists(const std::string& path) {
    // The error_code overload does not throw on a system error; a path that cannot be examined
    // counts as missing.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool CatalogFileSystem::DirectoryExists(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

void CatalogFileSystem::CreateDirectory(const std::string& path) {
    Inject(Operation::CreateDirectory, path);
    if (DirectoryExists(path))
        return;
    std::error_code error;
    fs::create_directories(path, error);
    if (error)
        Raise("cannot create", path, error);
}

void CatalogFileSystem::DeleteDirectory(const std::string& path, bool recursive) {
    Inject(Operation::DeleteDirectory, path);
    if (!DirectoryExists(path))
        return;
    std::error_code error;
    // Without recursive, a folder that still has content is not removed and the error is raised.
    if (recursive)
        fs::remove_all(path, error);
    else
        fs::remove(path, error);
    if (error)
        Raise("cannot delete", path, error);
}

std::optional<std::string> CatalogFileSystem::ReadText(const std::string& path) {
    Inject(Operation::ReadText, path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file gives none; a refused permission, for example, raises.
        if (errno == ENOENT)
            return std::nullopt;
        Raise("cannot read", path, errno);
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        // A file of 70000 bytes arrives as, say, 65536 and 4464 bytes; the following read returns
        // 0, which marks the end.
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int error = errno;
            ::close(fd);
            Raise("cannot read", path, error);
        }
        if (count == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

void CatalogFileSystem::WriteBytes(const std::string& path, std::span<const std::uint8_t> data) {
    Inject(Operation::WriteBytes, path);
    Write(path, data.data(), data.size());
}

void CatalogFileSystem::WriteText(const std::string& path, std::string_view content) {
    Inject(Operation::WriteText, path);
    Write(path, content.data(), content.size());
}

void CatalogFileSystem::DeleteFile(const std::string& path) {
    Inject(Operation::DeleteFile, path);
    if (!FileExists(path))
        return;
    // The file may vanish between the test and this call; ENOENT then means the goal is already
    // reached.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        Raise("cannot delete", path, errno);
}

void CatalogFileSystem::MoveFile(const std::string& source, const std::string& target) {
    Inject(Operation::MoveFile, source);
    // The flag makes the test for an existing target and the rename one atomic step, so no other
    // process can slip a file in between.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return;
    // An existing target (EEXIST) raises here; only the two codes for an unsupported call or flag
    // go on to the hard link.
    if (errno != EINVAL && errno != ENOSYS)
        Raise("cannot move", source + " to " + target, errno);
    // A file system without a no-replace rename: a hard link fails on an
    // existing target just as well.
    if (::link(source.c_str(), target.c_str()) != 0)
        Raise("cannot move", source + " to " + target, errno);
    // Until this succeeds, both names refer to the same file.
    if (::unlink(source.c_str()) != 0)
        Raise("cannot move", source + " to " + target, errno);
}

void CatalogFileSystem::SyncDirectory(const std::string& path) {
    Inject(Operation::SyncDirectory, path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        Raise("cannot flush", path, errno);
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        Raise("cannot flush", path, error);
    }
    ::close(fd);
}

void CatalogFileSystem::SetFaultInjectorForTests(FaultInjector injector) {
    Injector() = std::move(injector);
}

}  // namespace AOT::Addressables
