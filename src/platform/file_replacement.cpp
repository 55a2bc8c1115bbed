/*
 * Writes a file's new contents under a temporary name and puts it in place with a rename, so the
 * target name never shows a half-written file. The constructor creates the file, and replace moves
 * it once its contents are complete. Unless that succeeded, the destructor removes it. The name
 * registered for removal on interruption follows the same course.
 */
#include "platform/file_replacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/file_kinds.h"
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

}  // namespace

TemporaryFile::TemporaryFile(const std::string& folder, bool replaces) {
    // For the root folder the slash added below is enough: "/name", not "//name".
    const std::string base = folder == "/" ? "" : folder;
    for (int attempt = 0; attempt < name_tries; ++attempt) {
        path_ = base + "/" + random_name();
        // Named for removal before it exists: an interruption at any moment
        // from here on leaves nothing behind.
        set_file_to_remove_on_interrupt(path_);
        do {
            // O_EXCL makes a name already taken fail with EEXIST. A file that replaces another
            // starts readable by its owner only.
            descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                 replaces ? 0600 : 0666);
        } while (descriptor_ < 0 && errno == EINTR);
        // Only a name clash is worth another try; other errors would meet the next name too.
        if (descriptor_ >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (descriptor_ < 0) {
        error_ = errno;
        set_file_to_remove_on_interrupt("");
    }
}

TemporaryFile::~TemporaryFile() {
    if (descriptor_ < 0) {
        return;
    }
    ::close(descriptor_);
    if (!kept_) {
        ::unlink(path_.c_str());
        set_file_to_remove_on_interrupt("");
    }
}

int TemporaryFile::replace(const std::string& target, bool sync) {
    // The contents must reach the disk before the rename, or a crash could leave the target name
    // on incomplete data.
    if (sync && ::fsync(descriptor_) != 0) {
        return errno;
    }
    // A rename works only within one file system. On failure kept_ stays false, so the destructor
    // still removes the temporary file.
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        return errno;
    }
    kept_ = true;
    set_file_to_remove_on_interrupt("");
    if (sync) {
        // The rename is a change to the folder, which needs its own fsync to outlast a crash.
        const int folder = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return 0;
}

}  // namespace plyswap::platform
