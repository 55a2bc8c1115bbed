/*
 * Works out what a path or descriptor refers to from its stat mode. open_input_file and
 * examine_output look at the name first, then check again through the descriptor they opened,
 * since the name may lead elsewhere by then. A failure comes back as an errno value in error or as
 * a phrase in refusal. Folder and name are cut from the path's text at its last slash, so
 * examine_output cuts them again once links are resolved.
 */
#include "platform/file_kinds.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace plyswap::platform {

namespace {

std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO (named pipe)";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

OpenedInput described(int descriptor, const struct stat& info) {
    OpenedInput opened;
    opened.descriptor = descriptor;
    opened.regular = S_ISREG(info.st_mode);
    // A pipe has no length to report, so regular is what tells it from an empty file.
    opened.size = opened.regular ? static_cast<std::uint64_t>(info.st_size) : 0;
    opened.identity = {static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
    return opened;
}

}  // namespace

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // The root keeps its slash: "/a" gives "/", while "x/y/a" gives "x/y".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_in_folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileIdentity identity_of(int descriptor) {
    struct stat info {};
    ::fstat(descriptor, &info);
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

OpenedInput describe_input(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        OpenedInput failed;
        failed.error = errno;
        return failed;
    }
    // Only directories are refused here, so a terminal or other device on standard input passes,
    // with regular false and size 0.
    if (S_ISDIR(info.st_mode)) {
        OpenedInput refused;
        refused.refusal = kind_of(info.st_mode);
        return refused;
    }
    return described(descriptor, info);
}

OpenedInput open_input_file(const std::string& path) {
    struct stat named {};
    // A named pipe is opened waiting for its writer; anything else without
    // waiting, so a device that would wait is refused instead of waited on.
    const bool fifo = ::stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
    int fd;
    do {
        // Opened with O_NONBLOCK, a FIFO without a writer would succeed at once and its first read
        // would look like the end of input.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (fifo ? 0 : O_NONBLOCK));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        OpenedInput failed;
        failed.error = errno;
        return failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
        OpenedInput refused;
        refused.refusal = kind_of(info.st_mode);
        ::close(fd);
        return refused;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return described(fd, info);
}

OutputTarget examine_output(const std::string& name) {
    OutputTarget target;
    target.path = name;
    target.folder = folder_of(name);
    target.name = name_in_folder(name);
    struct stat link {};
    // lstat sees a link itself, so a dangling link does not count as absent here; it fails at the
    // stat further down instead.
    if (::lstat(name.c_str(), &link) != 0) {
        if (errno != ENOENT) {
            target.kind = OutputKind::refused;
            target.error = errno;
            return target;
        }
        // A new file: its folder must be there to hold it.
        struct stat folder {};
        // ENOENT above is also what a missing folder gives, and this second look tells the two
        // apart.
        if (::stat(target.folder.c_str(), &folder) != 0) {
            target.kind = OutputKind::refused;
            target.error = errno;
            return target;
        }
        if (!S_ISDIR(folder.st_mode)) {
            target.kind = OutputKind::refused;
            target.error = ENOTDIR;
            return target;
        }
        target.kind = OutputKind::absent;
        return target;
    }
    // Describes the file behind the name: the lstat result stands unless the name is a link, when
    // stat overwrites it.
    struct stat info = link;
    if (S_ISLNK(link.st_mode) && ::stat(name.c_str(), &info) != 0) {
        target.kind = OutputKind::refused;
        if (errno == ENOENT) {
            target.refusal = "a dangling symbolic link";
        } else if (errno == ELOOP) {
            target.refusal = "a symbolic link loop";
        } else {
            target.error = errno;
        }
        return target;
    }
    if (!S_ISREG(info.st_mode)) {
        target.kind = OutputKind::refused;
        target.refusal = kind_of(info.st_mode);
        return target;
    }
    // Replaced where it really lies, so a link stays a link.
    char resolved[PATH_MAX];
    if (::realpath(name.c_str(), resolved) == nullptr) {
        target.kind = OutputKind::refused;
        target.error = errno;
        return target;
    }
    // If out.txt links to /data/a.txt, path becomes /data/a.txt and folder /data, so the
    // replacement belongs beside the real file.
    target.path = resolved;
    target.folder = folder_of(target.path);
    target.name = name_in_folder(target.path);
    // Opened without following a link, and without waiting (a FIFO that
    // took the name since would), then looked at again through the
    // descriptor: what it is now is what was opened.
    int fd;
    do {
        fd = ::open(resolved, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    target.readable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        // O_PATH needs no read permission on the file itself; the descriptor serves fstat but
        // cannot be read, hence readable stays false.
        fd = ::open(resolved, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        target.kind = OutputKind::refused;
        target.error = errno;
        return target;
    }
    // The target owns the descriptor from here, so the returns below need not close fd.
    target.file = Descriptor(fd);
    if (::fstat(fd, &info) != 0) {
        target.kind = OutputKind::refused;
        target.error = errno;
        return target;
    }
    if (!S_ISREG(info.st_mode)) {
        target.kind = OutputKind::refused;
        target.refusal = kind_of(info.st_mode);
        target.file.reset();
        return target;
    }
    // The O_PATH descriptor was opened without O_NONBLOCK and does not accept F_SETFL, so it is
    // left alone.
    if (target.readable) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    // Taken from the open descriptor, not the name, so it still identifies the file held in
    // target.file if the path is given to another file later.
    target.identity = {static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
    target.kind = OutputKind::regular;
    return target;
}

}  // namespace plyswap::platform
