/*
 * Reads and writes through open descriptors, repeating calls that a signal interrupted. The
 * input's constructor fixes the start and size, and rewind_to, read_at and view shift their
 * offsets by that start. read moves the descriptor's own position while read_at leaves it alone.
 * maps makes the mapping and view goes through it, whereas release and changed only use a mapping
 * already made.
 */
#include "platform/descriptor_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plyswap::platform {

namespace {

bool is_regular_file(int descriptor) {
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

DescriptorInput::DescriptorInput(int descriptor)
    : fd_(descriptor), seekable_(is_regular_file(descriptor)) {
    if (seekable_) {
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        // A file whose position cannot be told is treated like a pipe: read still works, but
        // rewind_to, read_at and maps refuse.
        seekable_ = at >= 0;
        start_ = seekable_ ? static_cast<std::uint64_t>(at) : 0;
        struct stat info {};
        size_ = ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
        // Read once from start to end: the system may read further ahead.
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
}

bool DescriptorInput::maps() const {
    if (!mapping_tried_ && seekable_) {
        // Set before the attempt, so a file that cannot be mapped is not tried again at each view.
        mapping_tried_ = true;
        mapping_ = std::make_unique<FileMapping>(fd_);
        if (!mapping_->mapped() || mapping_->size() <= start_) {
            mapping_.reset();
        }
    }
    return mapping_ != nullptr;
}

std::span<const std::uint8_t> DescriptorInput::view(std::uint64_t offset, std::size_t count) {
    return maps() ? mapping_->view(start_ + offset, count) : std::span<const std::uint8_t>{};
}

void DescriptorInput::release(std::uint64_t offset, std::uint64_t count) {
    if (mapping_) {
        mapping_->release(start_ + offset, count);
    }
}

bool DescriptorInput::changed() const {
    if (mapping_) {
        return mapping_->changed();
    }
    struct stat info {};
    // Growth does not count: a file of 100 bytes when opened is changed at 99, not at 101.
    return seekable_ && ::fstat(fd_, &info) == 0 &&
           static_cast<std::uint64_t>(info.st_size) < size_;
}

Transfer DescriptorInput::read(std::span<std::uint8_t> buffer) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n >= 0) {
            return {n, 0};
        }
        if (errno != EINTR) {
            return {0, errno};
        }
    }
}

bool DescriptorInput::rewind_to(std::uint64_t offset) {
    return seekable_ && ::lseek(fd_, static_cast<off_t>(start_ + offset), SEEK_SET) >= 0;
}

Transfer DescriptorInput::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) {
    if (!seekable_) {
        return {0, ESPIPE};
    }
    std::size_t done = 0;
    while (done < buffer.size()) {
        // With start_ 10, offset 100 and 30 bytes done, the next request goes to position 140.
        const ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(start_ + offset + done));
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The count keeps what arrived before the failure, so a caller may see both bytes and
            // an error.
            return {static_cast<std::int64_t>(done), errno};
        }
        done += static_cast<std::size_t>(n);
    }
    return {static_cast<std::int64_t>(done), 0};
}

Transfer DescriptorOutput::write(std::span<const std::uint8_t> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {static_cast<std::int64_t>(written), errno};
        }
        if (n == 0) {
            // Taking nothing without an error would repeat this loop for ever, so it is reported
            // as a full device.
            return {static_cast<std::int64_t>(written), ENOSPC};
        }
        written += static_cast<std::size_t>(n);
    }
    return {static_cast<std::int64_t>(written), 0};
}

}  // namespace plyswap::platform
