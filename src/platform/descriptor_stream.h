// The byte streams over open descriptors: a regular file, a pipe, a socket,
// standard input or output. Neither closes its descriptor. An input's
// offsets count from where its descriptor stood when the stream was made
// (standard input may be a file already partly read).
#pragma once

#include "platform/byte_stream.h"

namespace plyswap::platform {

class DescriptorInput final : public InputStream {
public:
    explicit DescriptorInput(int descriptor);
    Transfer read(std::span<std::uint8_t> buffer) override;
    bool rewind_to(std::uint64_t offset) override;
    bool reads_at_offsets() const override { return seekable_; }
    Transfer read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override;

private:
    int fd_;
    bool seekable_;
    std::uint64_t start_ = 0;  // the descriptor's position when made
};

class DescriptorOutput final : public OutputStream {
public:
    explicit DescriptorOutput(int descriptor) : fd_(descriptor) {}
    Transfer write(std::span<const std::uint8_t> bytes) override;

private:
    int fd_;
};

}  // namespace plyswap::platform
