// Bytes read one after another from a file or a pipe, and written one after
// another to a file or a pipe: what the command line's conversions read and
// write. Failures carry the system's error number (errno values).
#pragma once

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
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    // Writes every byte, or fails: a failure's count says how many were written.
    virtual Transfer write(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace plyswap::platform
