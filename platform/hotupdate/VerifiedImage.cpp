#include "hotupdate/VerifiedImage.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "hotupdate/AssemblyLoadError.h"
#include "hotupdate/AssemblyVerifier.h"

namespace platform::hotupdate {

namespace {

#if defined(__x86_64__)
constexpr Elf64_Half HostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half HostMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr Elf32_Half HostMachine = EM_386;
#elif defined(__arm__)
constexpr Elf32_Half HostMachine = EM_ARM;
#else
#error "hot-update assemblies: unknown machine"
#endif

[[noreturn]] void Fail(AssemblyLoadErrorKind kind, std::string reason) {
    throw AssemblyLoadError(kind, std::move(reason));
}

// What the loader would also refuse, said more plainly than its text.
void CheckSharedObject(std::span<const std::uint8_t> image) {
    ElfW(Ehdr) header;
    if (image.size() < sizeof header || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0)
        Fail(AssemblyLoadErrorKind::NotSharedObject, "the image is not an ELF file");
    std::memcpy(&header, image.data(), sizeof header);
    constexpr unsigned char HostClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    constexpr unsigned char HostData = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (header.e_ident[EI_CLASS] != HostClass || header.e_ident[EI_DATA] != HostData ||
        header.e_machine != HostMachine)
        Fail(AssemblyLoadErrorKind::NotSharedObject, "the image is an ELF file for another machine");
    if (header.e_type != ET_DYN)
        Fail(AssemblyLoadErrorKind::NotSharedObject, "the image is an ELF file but not a shared object");
}

// An anonymous in-memory file holding the image; its descriptor.
int WriteToMemoryFile(std::span<const std::uint8_t> image) {
    int fd = memfd_create("hotupdate-assembly", MFD_CLOEXEC);
    if (fd < 0)
        Fail(AssemblyLoadErrorKind::DlopenFailed,
             std::string("cannot create an in-memory file: ") + std::strerror(errno));
    std::size_t written = 0;
    while (written < image.size()) {
        ssize_t count = write(fd, image.data() + written, image.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            int error = errno;
            close(fd);
            Fail(AssemblyLoadErrorKind::DlopenFailed,
                 std::string("cannot write the in-memory file: ") + std::strerror(error));
        }
        written += static_cast<std::size_t>(count);
    }
    return fd;
}

}  // namespace

VerifiedImage VerifiedImage::Check(std::span<const std::uint8_t> signedImage,
                                   const std::optional<PublicKey>& trustedKey) {
    auto image = AssemblyVerifier::Verify(signedImage, trustedKey);
    CheckSharedObject(image);
    return VerifiedImage(WriteToMemoryFile(image), *trustedKey);
}

VerifiedImage::VerifiedImage(VerifiedImage&& other) noexcept
    : _descriptor(std::exchange(other._descriptor, -1)), _key(other._key) {}

VerifiedImage& VerifiedImage::operator=(VerifiedImage&& other) noexcept {
    if (this != &other) {
        if (_descriptor >= 0)
            close(_descriptor);
        _descriptor = std::exchange(other._descriptor, -1);
        _key = other._key;
    }
    return *this;
}

VerifiedImage::~VerifiedImage() {
    if (_descriptor >= 0)
        close(_descriptor);
}

int VerifiedImage::TakeDescriptor() {
    return std::exchange(_descriptor, -1);
}

}  // namespace platform::hotupdate
