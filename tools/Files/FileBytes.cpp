/*
 * Reads and writes whole files through POSIX descriptors, turning each failed call into a
 * FileError that names the path and the system's reason. A Descriptor owns the open file, so those
 * throws do not leak it. Calls interrupted by a signal are repeated.
 */
#include "Files/FileBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace tools {

namespace {

// Takes the error by value, so building the message cannot change the errno it reports.
[[noreturn]] void Fail(std::string_view verb, const std::filesystem::path& path, int error) {
    throw FileError("cannot " + std::string(verb) + " " + path.string() + ": " + std::strerror(error));
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0)
            close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return _fd; }
    // Closes it now; the error of close, or 0.
    int Close() { return close(std::exchange(_fd, -1)) == 0 ? 0 : errno; }

private:
    // Is -1 when open failed or after Close(), which resets it before closing so that the
    // destructor does not close the same number twice.
    int _fd;
};

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        Fail("read", path, errno);
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t count = read(file.Get(), chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            Fail("read", path, errno);
        if (count == 0)
            return bytes;
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    Descriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.Get() < 0)
        Fail("write", path, errno);
    while (!bytes.empty()) {
        const ssize_t count = write(file.Get(), bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            Fail("write", path, errno);
        // A write may take fewer bytes than asked; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    // Closed by hand because close can still report a failed write, which the destructor would
    // drop.
    if (const int error = file.Close(); error != 0)
        Fail("write", path, error);
}

}  // namespace tools
