// Numbered binary file channels with positional transfers of bytes. Each
// transfer is one request to the file system and nothing is buffered, so a
// written byte is in the file when put_byte returns. Failures are recorded
// with raise_error and the operation returns; while an error is pending every
// operation does nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "runtime/runtime.h"

namespace plyswap::files {

class Channels {
public:
    Channels(platform::FileSystem& file_system, runtime::Runtime& runtime)
        : file_system_(file_system), runtime_(runtime) {}

    // Opens the named file in binary mode: read-write, else read-only, else
    // write-only; created when missing, never truncated. The file system sees
    // the name's bytes up to its first NUL.
    void open_channel(std::string_view name, std::int32_t channel);
    // Reads the byte at the 1-based position; past the end of the file the
    // byte is 0x00 and the channel's past-end flag is set. A failed read
    // leaves the byte as it was.
    void get_byte(std::int32_t channel, std::int64_t position, std::uint8_t& byte);
    // Writes the byte at the 1-based position, extending the file if needed.
    void put_byte(std::int32_t channel, std::int64_t position, std::uint8_t byte);
    void close_channel(std::int32_t channel);
    void close_all_channels();

    // Block transfers, one request each, for moving many bytes while nothing
    // else needs the program's attention. They raise nothing: a failure comes
    // back as the code the single-byte transfer would raise, so the caller
    // can go on byte by byte and meet it there. While an error is pending they
    // do nothing.
    struct BlockTransfer {
        std::int64_t count = 0;       // bytes read or written
        std::int32_t error_code = 0;  // 0, or the code of the failure
    };
    // Reads up to buffer.size() bytes at the 1-based position; past the end of
    // the file the rest of the buffer gets zero bytes and past end is set.
    BlockTransfer get_block(std::int32_t channel, std::int64_t position,
                            std::span<std::uint8_t> buffer);
    // Writes the bytes at the 1-based position; fewer written than given is a
    // failure (75) with the count written.
    BlockTransfer put_block(std::int32_t channel, std::int64_t position,
                            std::span<const std::uint8_t> bytes);

    bool is_open(std::int32_t channel) const;
    // Set by the last read that delivered fewer bytes than asked.
    bool past_end(std::int32_t channel) const;
    // The file behind an open channel.
    std::optional<platform::FileIdentity> identity(std::int32_t channel) const;
    // The open file itself, for positional reads from another thread, which
    // may run beside the channel's own use; null for a channel not open.
    platform::FileHandle* file_handle(std::int32_t channel);

private:
    struct OpenFile {
        bool open = false;
        bool may_read = false;
        bool may_write = false;
        bool past_end = false;
        std::unique_ptr<platform::FileHandle> handle;
    };

    OpenFile* find_open(std::int32_t channel);
    const OpenFile* find_open(std::int32_t channel) const;
    // The open record a transfer acts on, or the code of why there is none.
    std::int32_t transfer_target(std::int32_t channel, std::int64_t position, bool writing,
                                 OpenFile*& file, std::int64_t& offset);
    // The transfers themselves, once the pending error has been looked at.
    BlockTransfer read_block(std::int32_t channel, std::int64_t position,
                             std::span<std::uint8_t> buffer);
    BlockTransfer write_block(std::int32_t channel, std::int64_t position,
                              std::span<const std::uint8_t> bytes);
    void open_file_system_name(std::string_view name, std::int32_t channel);

    platform::FileSystem& file_system_;
    runtime::Runtime& runtime_;
    // Channel number -> index of its open-file record; absent means free.
    std::map<std::int32_t, std::size_t> table_;
    std::vector<OpenFile> records_;
};

}  // namespace plyswap::files
