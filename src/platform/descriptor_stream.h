// The byte streams over open descriptors: a regular file, a pipe, a socket,
// standard input or output. Neither closes its descriptor. An input's
// offsets count from where its descriptor stood when the stream was made
// (standard input may be a file already partly read). A regular file is
// also mapped, to be viewed in place; read() and read_at() still read it.
#pragma once

#include <memory>

#include "platform/byte_stream.h"
#include "platform/file_mapping.h"

namespace plyswap::platform {

class DescriptorInput final : public InputStream {
public:
    explicit DescriptorInput(int descriptor);
    Transfer read(std::span<std::uint8_t> buffer) override;
    bool rewind_to(std::uint64_t offset) override;
    bool reads_at_offsets() const override { return seekable_; }
    Transfer read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    // Mapped when first asked: a file read only by read() (a text body
    // reshaped, say) takes no address space for it.
    bool maps() const override;
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t count) override;
    void release(std::uint64_t offset, std::uint64_t count) override;
    // Mapped: a fault or a smaller size seen through the mapping. Read:
    // the file now shorter than when the stream was made.
    bool changed() const override;

private:
    int fd_;
    bool seekable_;
    std::uint64_t start_ = 0;  // the descriptor's position when made
    std::uint64_t size_ = 0;   // a regular file's size when made
    mutable std::unique_ptr<FileMapping> mapping_;
    mutable bool mapping_tried_ = false;
};

class DescriptorOutput final : public OutputStream {
public:
    explicit DescriptorOutput(int descriptor) : fd_(descriptor) {}
    Transfer write(std::span<const std::uint8_t> bytes) override;

private:
    int fd_;
};

}  // namespace plyswap::platform
