// Numbered binary file channels with positional one-byte transfers. Each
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

#include "files/runtime.h"
#include "platform/file.h"
#include "values/text.h"

namespace plyswap::files {

class Channels {
public:
    Channels(platform::FileSystem& file_system, Runtime& runtime)
        : file_system_(file_system), runtime_(runtime) {}

    // Opens the named file in binary mode: read-write, else read-only, else
    // write-only; created when missing, never truncated.
    void open_channel(const values::TextString& name, std::int32_t channel);
    // Reads the byte at the 1-based position into the cell; past the end of
    // the file the cell gets 0x00 and the channel's past-end flag is set.
    void get_byte(std::int32_t channel, std::int64_t position, values::ByteCell& cell);
    // Writes the cell at the 1-based position, extending the file if needed.
    void put_byte(std::int32_t channel, std::int64_t position, const values::ByteCell& cell);
    void close_channel(std::int32_t channel);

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
    void close_all_channels();

    bool is_open(std::int32_t channel) const;
    // Set by the last read that delivered fewer bytes than asked.
    bool past_end(std::int32_t channel) const;
    // The file behind an open channel.
    std::optional<platform::FileIdentity> identity(std::int32_t channel) const;

private:
    struct OpenFile {
        bool open = false;
        bool may_read = false;
        bool may_write = false;
        std::int64_t position = 0;
        bool past_end = false;
        std::int32_t channel = 0;
        std::uint8_t mode = 0;
        std::unique_ptr<platform::FileHandle> handle;
    };
    static constexpr std::uint8_t binary_mode = 2;

    OpenFile* find_open(std::int32_t channel);
    const OpenFile* find_open(std::int32_t channel) const;
    // A transfer the file system refused: the code it raises, and the record's
    // position as the refusal leaves it.
    BlockTransfer refused(OpenFile& file, std::int64_t offset, int error_number);
    // The open record a transfer acts on, or the code of why there is none.
    std::int32_t transfer_target(std::int32_t channel, std::int64_t position, bool writing,
                                 OpenFile*& file, std::int64_t& offset);
    void open_file_system_name(std::string_view name, std::int32_t channel);

    platform::FileSystem& file_system_;
    Runtime& runtime_;
    // Channel number -> index of its open-file record; absent means free.
    std::map<std::int32_t, std::size_t> table_;
    std::vector<OpenFile> records_;
};

}  // namespace plyswap::files
