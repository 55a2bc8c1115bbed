#include "platform/file_mapping.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/mapping_fault.h"

namespace plyswap::platform {

namespace {

// Read-ahead is asked for this far past a view, a step at a time.
constexpr std::uint64_t ahead_step = std::uint64_t{4} << 20;

std::uint64_t page_bytes() {
    static const auto bytes = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return bytes;
}

}  // namespace

FileMapping::FileMapping(int descriptor) : fd_(descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        return;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    void* const at = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, 0);
    if (at == MAP_FAILED) {
        return;
    }
    guard_ = guard_mapping(at, size);
    if (guard_ < 0) {
        ::munmap(at, size);
        return;
    }
    ::madvise(at, size, MADV_SEQUENTIAL);
    ::madvise(at, std::min(size, 2 * ahead_step), MADV_WILLNEED);
    data_ = static_cast<const std::uint8_t*>(at);
    size_ = size;
}

FileMapping::~FileMapping() {
    if (data_ != nullptr) {
        unguard_mapping(guard_);
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
    }
}

std::span<const std::uint8_t> FileMapping::view(std::uint64_t offset, std::size_t count) const {
    if (data_ == nullptr || offset >= size_) {
        return {};
    }
    const std::uint64_t end = std::min<std::uint64_t>(size_, offset + count);
    // Each time a view crosses into a new step, the step after the next is
    // asked for: the system reads it while this one is used.
    if (offset / ahead_step != end / ahead_step || offset == 0) {
        const std::uint64_t from = (end / ahead_step + 1) * ahead_step;
        if (from < size_) {
            ::madvise(const_cast<std::uint8_t*>(data_) + from, std::min(ahead_step, size_ - from),
                      MADV_WILLNEED);
        }
    }
    return {data_ + offset, static_cast<std::size_t>(end - offset)};
}

void FileMapping::release(std::uint64_t offset, std::uint64_t count) const {
    const std::uint64_t page = page_bytes();
    const std::uint64_t from = (offset + page - 1) / page * page;
    const std::uint64_t to = std::min(size_, offset + count) / page * page;
    if (data_ != nullptr && from < to) {
        ::madvise(const_cast<std::uint8_t*>(data_) + from, to - from, MADV_DONTNEED);
    }
}

bool FileMapping::changed() const {
    if (data_ == nullptr) {
        return false;
    }
    if (mapping_faulted(guard_)) {
        return true;
    }
    struct stat info {};
    return ::fstat(fd_, &info) != 0 || static_cast<std::uint64_t>(info.st_size) < size_;
}

}  // namespace plyswap::platform
