// In-memory byte streams for tests of streamed conversions: an input read in
// pieces of a chosen size, as a pipe hands them out, that may fail at a
// chosen byte, refuse to be read twice or be seen in place; an output that may fail at a
// chosen byte, as a full disk does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/byte_stream.h"
#include "stream/stream_conversion.h"
#include "support/memory_file_system.h"

namespace plyswap::testing {

class MemoryInput final : public platform::InputStream {
public:
    struct Options {
        std::size_t piece = SIZE_MAX;                         // the most bytes one read gives
        bool rewindable = true;                               // a file; false for a pipe
        std::optional<std::uint64_t> fail_at = std::nullopt;  // a read reaching this offset fails
        int error = 5;                                        // EIO
        bool mapped = false;  // its bytes also seen in place, as a mapped file's
    };
    explicit MemoryInput(Bytes bytes) : MemoryInput(std::move(bytes), Options{}) {}
    MemoryInput(Bytes bytes, Options options) : bytes_(std::move(bytes)), options_(options) {}

    platform::Transfer read(std::span<std::uint8_t> buffer) override;
    bool rewind_to(std::uint64_t offset) override;
    bool reads_at_offsets() const override { return options_.rewindable; }
    // Safe from several threads at once; not counted in reads().
    platform::Transfer read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    bool maps() const override { return options_.mapped; }
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t count) override;

    std::uint64_t reads() const { return reads_; }

private:
    Bytes bytes_;
    Options options_;
    std::uint64_t at_ = 0;
    std::uint64_t reads_ = 0;
};

// A stream that never ends, as a device or a pipe from one: `head`, then
// zero bytes. It counts what it gave, and after far more than any refusal
// needs it ends, so that a reader that would go on for ever fails a test
// instead of hanging it.
class EndlessInput final : public platform::InputStream {
public:
    static constexpr std::uint64_t gives_up_after = std::uint64_t{64} << 20;
    explicit EndlessInput(std::string head) : head_(std::move(head)) {}
    platform::Transfer read(std::span<std::uint8_t> buffer) override;
    bool rewind_to(std::uint64_t) override { return false; }
    std::uint64_t given() const { return given_; }

private:
    std::string head_;
    std::uint64_t given_ = 0;
};

class MemoryOutput final : public platform::OutputStream {
public:
    MemoryOutput() = default;
    // Writes fail with `error` once the output would pass `fail_at` bytes,
    // after writing those that fit.
    MemoryOutput(std::uint64_t fail_at, int error) : fail_at_(fail_at), error_(error) {}

    platform::Transfer write(std::span<const std::uint8_t> bytes) override;
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    std::optional<std::uint64_t> fail_at_;
    int error_ = 0;
};

// One streamed conversion from bytes in memory: what it reports, and what
// it wrote.
struct Streamed {
    stream::StreamReport report;
    Bytes output;
};
Streamed stream_in_memory(const Bytes& input, const stream::StreamRequest& request = {},
                          MemoryInput::Options reading = {});

}  // namespace plyswap::testing
