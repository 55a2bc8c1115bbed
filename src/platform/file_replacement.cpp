#include "platform/file_replacement.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace plyswap::platform {

namespace {

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

Opened open_existing_file(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return {-1, errno};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : ESPIPE;
        ::close(fd);
        return {-1, error};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd, 0};
}

std::string resolved_path(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return path;
    }
    return resolved;
}

Opened create_temporary_beside(const std::string& target, std::string& temporary) {
    std::string name = folder_of(target) + "/." + name_of(target) + ".plyswap-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        return {-1, errno};
    }
    temporary.assign(buffer.data());
    return {fd, 0};
}

int take_attributes(int temporary_descriptor, const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        return ::fchmod(temporary_descriptor, new_file_mode()) == 0 ? 0 : errno;
    }
    // Owner and group first: changing them may clear set-id bits, which the
    // mode then restores. Only a privileged user may give a file away.
    if (::fchown(temporary_descriptor, info.st_uid, info.st_gid) != 0) {
        (void)!::fchown(temporary_descriptor, static_cast<uid_t>(-1), info.st_gid);
    }
    return ::fchmod(temporary_descriptor, info.st_mode & 07777) == 0 ? 0 : errno;
}

int replace_with(int temporary_descriptor, const std::string& temporary, const std::string& target,
                 bool sync) {
    if (sync && ::fsync(temporary_descriptor) != 0) {
        return errno;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return errno;
    }
    if (sync) {
        const int folder = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return 0;
}

int copy_contents(int from, int to) {
    std::vector<char> buffer(std::size_t{1} << 20);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), at);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t done =
                ::pwrite(to, buffer.data() + put, static_cast<std::size_t>(got - put), at + put);
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done <= 0) {
                return done < 0 ? errno : ENOSPC;
            }
            put += done;
        }
        at += got;
    }
}

std::uint64_t size_of(int descriptor) {
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

int duplicate_descriptor(int descriptor) {
    return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

void remove_file(const std::string& path) {
    ::unlink(path.c_str());
}

void close_file(int descriptor) {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace plyswap::platform
