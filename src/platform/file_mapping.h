// A regular file's bytes mapped into memory, read where they lie instead of
// copied out by read calls. The system is told they are read once, from
// start to end, and asked to read ahead of the reader; pages the reader is
// done with are let go, so resident memory stays near what is being read.
// A file cut short while mapped reads as zeros from the cut (mapping_fault.h)
// and changed() says so.
#pragma once

#include <cstdint>
#include <span>

namespace plyswap::platform {

class FileMapping {
public:
    // The descriptor's file from offset 0 to its size now; not mapped() when
    // it is empty or the system refuses.
    explicit FileMapping(int descriptor);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    bool mapped() const { return data_ != nullptr; }
    std::uint64_t size() const { return size_; }
    // Up to `count` bytes from the offset (fewer at the end); advises the
    // system to read ahead as the views move on. Safe from any thread.
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t count) const;
    // The whole pages inside the range are let go (read again if viewed).
    void release(std::uint64_t offset, std::uint64_t count) const;
    // Whether a read faulted, or the file is now shorter than mapped.
    bool changed() const;

private:
    int fd_;
    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
    int guard_ = -1;
};

}  // namespace plyswap::platform
