// Bytes read one after another from a file or a pipe, and written one after
// another to a file or a pipe: what the command line's conversions read and
// write. Failures carry the system's error number (errno values).
#pragma once

#include <cerrno>
#include <cstdint>
#include <span>

#include "platform/file.h"

namespace plyswap::platform {

class InputStream {
public:
    virtual ~InputStream() = default;
    // Reads up to buffer.size() bytes; a count of 0 means the input has ended.
    virtual Transfer read(std::span<std::uint8_t> buffer) = 0;
    // Goes back to read again from the 0-based offset: only a file can;
    // false for a pipe, or when it failed.
    virtual bool rewind_to(std::uint64_t offset) = 0;
    // Whether read_at works: a file's bytes can be read anywhere, in any
    // order and from several threads at once; a pipe's cannot.
    virtual bool reads_at_offsets() const { return false; }
    // Reads up to buffer.size() bytes from the 0-based offset without moving
    // where read() goes on; fewer (0 included) means the input ends there.
    virtual Transfer read_at(std::uint64_t /*offset*/, std::span<std::uint8_t> /*buffer*/) {
        return {0, ESPIPE};
    }
    // A file's bytes seen where they lie, without a copy, where the system
    // maps it: up to `count` from the 0-based offset, fewer at its end;
    // empty when it is not mapped (a pipe, a device). They stay readable
    // while the stream lives; a file cut short meanwhile reads as zeros,
    // and changed() then says so.
    virtual bool maps() const { return false; }
    virtual std::span<const std::uint8_t> view(std::uint64_t /*offset*/, std::size_t /*count*/) {
        return {};
    }
    // The bytes of the range seen through view() are not needed again soon.
    virtual void release(std::uint64_t /*offset*/, std::uint64_t /*count*/) {}
    // Whether the mapped file was cut short since it was mapped.
    virtual bool changed() const { return false; }
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    // Writes every byte, or fails: a failure's count says how many were written.
    virtual Transfer write(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace plyswap::platform
