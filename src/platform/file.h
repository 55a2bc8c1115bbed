// The narrow file interface the channels sit on: open by name, positional
// transfers, identity. Failures carry the system's error number (errno
// values), so real and injected failures are sorted into error codes by the
// same rules (see file_errors.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace plyswap::platform {

enum class FileAccess { read_write, read_only, write_only };

// Identifies the file behind a handle, whatever name reached it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Result of one transfer: `count` bytes moved, or `error` (an errno value)
// when the request failed; a failed request moved nothing.
struct Transfer {
    std::int64_t count = 0;
    int error = 0;
};

// An open file; closing happens when the handle is destroyed.
class FileHandle {
public:
    virtual ~FileHandle() = default;
    // Reads up to buffer.size() bytes at the 0-based offset with one request.
    // Fewer bytes than asked (0 included) means the file ends there.
    virtual Transfer read_at(std::int64_t offset, std::span<std::uint8_t> buffer) = 0;
    // Writes the bytes at the 0-based offset with one request, extending the
    // file when the offset lies past its end.
    virtual Transfer write_at(std::int64_t offset, std::span<const std::uint8_t> bytes) = 0;
    virtual FileIdentity identity() const = 0;
};

struct OpenResult {
    std::unique_ptr<FileHandle> handle;  // null when refused
    int error = 0;                       // errno value of the refusal
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Opens the named file with the given access, creating it when missing and
    // never truncating it. A directory is refused with EISDIR; a pipe, a
    // socket or a device, which hold no bytes at positions and may wait or
    // give bytes for ever, with ESPIPE.
    virtual OpenResult open(const std::string& name, FileAccess access) = 0;
};

}  // namespace plyswap::platform
