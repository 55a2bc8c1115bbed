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

OpenResult PosixFileSystem::open(const std::string& name, FileAccess access) {
    int fd;
    do {
        fd = ::open(name.c_str(), open_flags(access) | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return {nullptr, errno};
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
    const FileIdentity identity{static_cast<std::uint64_t>(info.st_dev),
                                static_cast<std::uint64_t>(info.st_ino)};
    return {std::make_unique<PosixFile>(fd, identity), 0};
}

}  // namespace plyswap::platform
