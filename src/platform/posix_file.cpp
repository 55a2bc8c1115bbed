#include "platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace plyswap::platform {

namespace {

class PosixFile final : public FileHandle {
public:
    PosixFile(int descriptor, FileIdentity identity) : fd_(descriptor), identity_(identity) {}
    ~PosixFile() override { ::close(fd_); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    Transfer read_at(std::int64_t offset, std::span<std::uint8_t> buffer) override {
        for (;;) {
            const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), offset);
            if (n >= 0) {
                return {n, 0};
            }
            if (errno != EINTR) {
                return {0, errno};
            }
        }
    }

    Transfer write_at(std::int64_t offset, std::span<const std::uint8_t> bytes) override {
        for (;;) {
            const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), offset);
            if (n >= 0) {
                return {n, 0};
            }
            if (errno != EINTR) {
                return {0, errno};
            }
        }
    }

    FileIdentity identity() const override { return identity_; }

private:
    int fd_;
    FileIdentity identity_;
};

int open_flags(FileAccess access) {
    switch (access) {
        case FileAccess::read_write:
            return O_RDWR;
        case FileAccess::read_only:
            return O_RDONLY;
        case FileAccess::write_only:
            return O_WRONLY;
    }
    return O_RDWR;
}

}  // namespace

std::unique_ptr<FileHandle> posix_file_handle(int descriptor) {
    struct stat info {};
    ::fstat(descriptor, &info);
    return std::make_unique<PosixFile>(descriptor,
                                       FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                                    static_cast<std::uint64_t>(info.st_ino)});
}

OpenResult PosixFileSystem::open(const std::string& name, FileAccess access) {
    int fd;
    // Without waiting: opening a pipe nobody writes to would otherwise block.
    do {
        fd = ::open(name.c_str(), open_flags(access) | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        struct stat named {};
        // A socket, or a pipe opened only for writing with no reader, cannot
        // be opened at all; either is no file, as for the other accesses.
        if (error == ENXIO && ::stat(name.c_str(), &named) == 0 &&
            (S_ISSOCK(named.st_mode) || S_ISFIFO(named.st_mode))) {
            return {nullptr, ESPIPE};
        }
        return {nullptr, error};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return {nullptr, error};
    }
    // A directory opens read-only on this system, but it is no file to read
    // bytes from: refuse it as the file calls elsewhere do.
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return {nullptr, EISDIR};
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return {nullptr, ESPIPE};
    }
    // A regular file never waits; reads and writes go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const FileIdentity identity{static_cast<std::uint64_t>(info.st_dev),
                                static_cast<std::uint64_t>(info.st_ino)};
    return {std::make_unique<PosixFile>(fd, identity), 0};
}

}  // namespace plyswap::platform
