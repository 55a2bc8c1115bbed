#include "platform/file_replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/interrupt_cleanup.h"

namespace plyswap::platform {

namespace {

constexpr std::string_view name_letters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int name_tries = 100;

std::string random_name() {
    std::array<unsigned char, 6> noise{};
    if (::getrandom(noise.data(), noise.size(), 0) != static_cast<ssize_t>(noise.size())) {
        // No randomness to be had: the clock and the process still differ
        // between tries, and O_EXCL keeps any clash harmless.
        const auto mix = static_cast<unsigned long>(::getpid()) * 2654435761UL ^
                         static_cast<unsigned long>(::clock());
        for (std::size_t i = 0; i < noise.size(); ++i) {
            noise[i] = static_cast<unsigned char>(mix >> (8 * i));
        }
    }
    std::string name(temporary_prefix);
    for (const unsigned char byte : noise) {
        // There are 62 letters, so byte 200 picks index 14, "o".
        name.push_back(name_letters[byte % name_letters.size()]);
    }
    return name;
}

int open_folder(const std::string& folder, bool& readable) {
    int fd;
    do {
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    readable = fd >= 0;
    if (fd < 0 && errno == EACCES) {
        // A folder one may write in but not list still takes the file.
        fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    return fd;
}

// Whether `name` in `folder` is the regular file `expected` itself (not a
// link to it), or absent when none is expected.
bool still_leads_to(int folder, const std::string& name,
                    const std::optional<FileIdentity>& expected) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return !expected && errno == ENOENT;
    }
    return expected && S_ISREG(info.st_mode) &&
           FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)} == *expected;
}

int system_rename(int folder, const char* from, const char* to, bool no_replace) {
    if (!no_replace) {
        return ::renameat(folder, from, folder, to);
    }
    const int renamed = ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system that cannot refuse to replace: the name was looked
        // at just before.
        return ::renameat(folder, from, folder, to);
    }
    return renamed;
}

}  // namespace

const ReplacementCalls& system_replacement_calls() {
    static const ReplacementCalls calls{::fsync, system_rename, ::fsync};
    return calls;
}

TemporaryFile::TemporaryFile(const std::string& folder, bool replaces,
                             const ReplacementCalls& calls)
    : calls_(calls), folder_path_(folder) {
    folder_ = Descriptor(open_folder(folder, folder_readable_));
    if (!folder_) {
        error_ = errno;
        return;
    }
    for (int attempt = 0; attempt < name_tries; ++attempt) {
        name_ = random_name();
        // Named for removal before it exists: an interruption at any moment
        // from here on leaves nothing behind.
        set_file_to_remove_on_interrupt(folder_.get(), name_);
        do {
            descriptor_ = ::openat(folder_.get(), name_.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
        } while (descriptor_ < 0 && errno == EINTR);
        if (descriptor_ >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (descriptor_ < 0) {
        error_ = errno;
        set_file_to_remove_on_interrupt(-1, "");
    }
}

TemporaryFile::~TemporaryFile() {
    if (descriptor_ < 0) {
        return;
    }
    ::close(descriptor_);
    if (!kept_) {
        ::unlinkat(folder_.get(), name_.c_str(), 0);
        set_file_to_remove_on_interrupt(-1, "");
    }
}

std::string TemporaryFile::path() const {
    return (folder_path_ == "/" ? "" : folder_path_) + "/" + name_;
}

Replacement TemporaryFile::replace(const std::string& target,
                                   const std::optional<FileIdentity>& expected, bool sync) {
    if (sync && calls_.sync_file(descriptor_) != 0) {
        return {errno, false};
    }
    if (!still_leads_to(folder_.get(), target, expected)) {
        return {0, true};
    }
    // A new file replaces nothing, not even what took the name since.
    if (calls_.rename(folder_.get(), name_.c_str(), target.c_str(), !expected) != 0) {
        if (!expected && errno == EEXIST) {
            return {0, true};
        }
        return {errno, false};
    }
    kept_ = true;
    set_file_to_remove_on_interrupt(-1, "");
    if (sync && folder_readable_) {
        calls_.sync_folder(folder_.get());
    }
    return {};
}

}  // namespace plyswap::platform
