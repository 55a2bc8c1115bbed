/*
 * Opens files under caller-chosen channel numbers and moves bytes to and from them by 1-based
 * position. A map leads from the channel number to an index in a vector of open-file records,
 * whose slots are used again after a close. The byte and block operations share the same two
 * transfer routines, which hand failures back as codes; the byte operations raise those codes in
 * the runtime, the block operations return them. The public operations that open, transfer or
 * close look at the pending error first and do nothing while there is one, so a channel also stays
 * open until the error is cleared.
 */
#include "files/channels.h"

#include <algorithm>
#include <array>
#include <utility>

#include "files/serial_names.h"
#include "platform/file_errors.h"
#include "runtime/messages.h"

namespace plyswap::files {

namespace {

// Read-write first; a file that may only be read, or only be written, still
// opens, and transfers in the missing direction fail later.
constexpr std::array<platform::FileAccess, 3> open_attempts{platform::FileAccess::read_write,
                                                            platform::FileAccess::read_only,
                                                            platform::FileAccess::write_only};

// The platform sorts the system's error number into a class, and each class gets its own runtime
// code. A refusal of no particular class ends up as file not found.
std::int32_t open_refusal_code(int error_number) {
    switch (platform::classify_open_error(error_number)) {
        case platform::OpenRefusal::missing_folder:
            return runtime::error_code::path_not_found;
        case platform::OpenRefusal::access:
            return runtime::error_code::permission_denied;
        case platform::OpenRefusal::device_unavailable:
            return runtime::error_code::device_unavailable;
        case platform::OpenRefusal::not_positional:
            // Not a file of bytes at positions: such a name is refused as a
            // transfer on it would fail, rather than waiting on it for ever.
            return runtime::error_code::path_file_access_error;
        case platform::OpenRefusal::other:
            break;
    }
    return runtime::error_code::file_not_found;
}

// Transfers have their own mapping, apart from that of opens: a file that cannot be positioned
// counts as a bad mode, and the unsorted rest as a path/file access error.
std::int32_t transfer_refusal_code(platform::TransferRefusal refusal) {
    switch (refusal) {
        case platform::TransferRefusal::positioning:
            return runtime::error_code::bad_file_mode;
        case platform::TransferRefusal::access:
            return runtime::error_code::permission_denied;
        case platform::TransferRefusal::other:
            break;
    }
    return runtime::error_code::path_file_access_error;
}

// Backslashes are taken as folder separators, as '/' already is here.
std::string file_system_path(std::string_view name) {
    // The name `data\mesh.ply` becomes `data/mesh.ply`, so a backslash can never be part of a
    // file's own name here.
    std::string result(name);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

}  // namespace

// Shares the lookup of the const overload; casting the const away is sound because this object is
// not const here.
Channels::OpenFile* Channels::find_open(std::int32_t channel) {
    return const_cast<OpenFile*>(std::as_const(*this).find_open(channel));
}

// The pointer leads into `records_`, which may move its elements when an open adds one, so it must
// not be kept across an open.
const Channels::OpenFile* Channels::find_open(std::int32_t channel) const {
    const auto found = table_.find(channel);
    if (found == table_.end() || !records_[found->second].open) {
        return nullptr;
    }
    return &records_[found->second];
}

bool Channels::is_open(std::int32_t channel) const {
    return find_open(channel) != nullptr;
}

bool Channels::past_end(std::int32_t channel) const {
    const OpenFile* file = find_open(channel);
    return file != nullptr && file->past_end;
}

// The record keeps ownership. The handle itself stays put when `records_` grows, since only the
// owning pointer moves, but closing the channel destroys it, so a reader on another thread has to
// be finished by then.
platform::FileHandle* Channels::file_handle(std::int32_t channel) {
    OpenFile* file = find_open(channel);
    return file == nullptr ? nullptr : file->handle.get();
}

std::optional<platform::FileIdentity> Channels::identity(std::int32_t channel) const {
    const OpenFile* file = find_open(channel);
    if (file == nullptr) {
        return std::nullopt;
    }
    return file->handle->identity();
}

// The checks run in a fixed order and the first that fails decides the error: channel 0 with a
// malformed serial name reports the bad number, not the bad name.
void Channels::open_channel(std::string_view name, std::int32_t channel) {
    if (runtime_.error_pending()) {
        return;
    }
    if (channel <= 0) {
        runtime_.raise_error(runtime::error_code::bad_file_name_or_number);
        return;
    }
    if (is_open(channel)) {
        runtime_.raise_error(runtime::error_code::file_already_open);
        return;
    }
    // The file system sees the name's bytes up to the first NUL.
    const std::string_view platform_name(name.data(), std::min(name.find('\0'), name.size()));
    // `COM1:` is well formed and so unavailable, `COM300:` is malformed because its port is above
    // 255, and `COM1` without a colon goes on as an ordinary file name.
    switch (classify_serial_name(platform_name)) {
        case SerialName::malformed:
            runtime_.raise_error(runtime::error_code::bad_file_name);
            return;
        case SerialName::well_formed:
            // There is no serial-port layer: every serial device is unavailable.
            runtime_.raise_error(runtime::error_code::device_unavailable);
            return;
        case SerialName::not_serial:
            break;
    }
    open_file_system_name(platform_name, channel);
}

void Channels::open_file_system_name(std::string_view name, std::int32_t channel) {
    const std::string path = file_system_path(name);
    platform::OpenResult result;
    platform::FileAccess granted = platform::FileAccess::read_write;
    // Any refusal, not just one about access, leads to the next attempt. Each result replaces the
    // one before, so when all three fail the error reported is that of the write-only attempt.
    for (const platform::FileAccess access : open_attempts) {
        result = file_system_.open(path, access);
        if (result.handle) {
            granted = access;
            break;
        }
    }
    if (!result.handle) {
        runtime_.raise_error(open_refusal_code(result.error));
        return;
    }
    // A closed record's slot is taken again before the array grows.
    const auto free_slot = std::find_if(records_.begin(), records_.end(),
                                        [](const OpenFile& file) { return !file.open; });
    // With no free slot this equals the old size, which is the index of the record appended next.
    // If channels 1 and 2 hold slots 0 and 1 and channel 1 is closed, opening channel 7 takes slot
    // 0.
    const std::size_t index = static_cast<std::size_t>(free_slot - records_.begin());
    if (free_slot == records_.end()) {
        records_.emplace_back();
    }
    OpenFile& file = records_[index];
    file.may_read = granted != platform::FileAccess::write_only;
    file.may_write = granted != platform::FileAccess::read_only;
    // A reused slot still carries the flag of the channel that had it before.
    file.past_end = false;
    file.handle = std::move(result.handle);
    table_[channel] = index;
    // Set last, so the record counts as open only once its handle and table entry are in place.
    file.open = true;
}

// Returns 0 with `file` and `offset` filled in, or a code, after which `offset` is untouched. The
// channel is judged first, then the direction, then the position, so writing at position 0 of a
// read-only file reports the access error.
std::int32_t Channels::transfer_target(std::int32_t channel, std::int64_t position, bool writing,
                                       OpenFile*& file, std::int64_t& offset) {
    file = channel > 0 ? find_open(channel) : nullptr;
    if (file == nullptr) {
        return runtime::error_code::bad_file_name_or_number;
    }
    if (!(writing ? file->may_write : file->may_read)) {
        return runtime::error_code::path_file_access_error;
    }
    // Tested before subtracting, so the lowest position cannot overflow.
    if (position <= 0) {
        return runtime::error_code::bad_record_number;
    }
    // Position 1 is the file's first byte, at offset 0.
    offset = position - 1;
    return 0;
}

// With an error pending the result is count 0 and code 0 and the buffer is not filled, so a zero
// code alone does not show that a read took place.
Channels::BlockTransfer Channels::get_block(std::int32_t channel, std::int64_t position,
                                            std::span<std::uint8_t> buffer) {
    if (runtime_.error_pending()) {
        return {};
    }
    return read_block(channel, position, buffer);
}

Channels::BlockTransfer Channels::put_block(std::int32_t channel, std::int64_t position,
                                            std::span<const std::uint8_t> bytes) {
    if (runtime_.error_pending()) {
        return {};
    }
    return write_block(channel, position, bytes);
}

// Looks at no pending error and raises none; both are left to the callers, which differ in how
// they report a failure.
Channels::BlockTransfer Channels::read_block(std::int32_t channel, std::int64_t position,
                                             std::span<std::uint8_t> buffer) {
    OpenFile* file = nullptr;
    std::int64_t offset = 0;
    if (const std::int32_t code = transfer_target(channel, position, false, file, offset)) {
        return {0, code};
    }
    const platform::Transfer transfer = file->handle->read_at(offset, buffer);
    if (transfer.error != 0) {
        return {0, transfer_refusal_code(platform::classify_transfer_error(transfer.error))};
    }
    // Reading at or past the end is no error: the rest are zero bytes.
    const auto count = static_cast<std::size_t>(transfer.count);
    // A full read clears the flag, even one that ends exactly at the last byte; only a read
    // reaching beyond it sets the flag. In a 10-byte file, 8 bytes asked at position 8 give 3
    // bytes, 5 zeros and the flag. A failed read returns earlier and leaves the flag as it was.
    file->past_end = count < buffer.size();
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(count), buffer.end(), 0);
    return {transfer.count, 0};
}

Channels::BlockTransfer Channels::write_block(std::int32_t channel, std::int64_t position,
                                              std::span<const std::uint8_t> bytes) {
    OpenFile* file = nullptr;
    std::int64_t offset = 0;
    if (const std::int32_t code = transfer_target(channel, position, true, file, offset)) {
        return {0, code};
    }
    const platform::Transfer transfer = file->handle->write_at(offset, bytes);
    if (transfer.error != 0) {
        return {0, transfer_refusal_code(platform::classify_transfer_error(transfer.error))};
    }
    // A short write keeps its count beside the code: 60 of 100 bytes taken gives 60 and the access
    // error, whereas a refused transfer reports 0.
    if (static_cast<std::size_t>(transfer.count) < bytes.size()) {
        return {transfer.count, runtime::error_code::path_file_access_error};
    }
    return {transfer.count, 0};
}

void Channels::get_byte(std::int32_t channel, std::int64_t position, std::uint8_t& byte) {
    if (runtime_.error_pending()) {
        return;
    }
    // Reading into a local keeps the caller's byte out of the transfer until it has succeeded.
    std::uint8_t read = 0;
    const BlockTransfer transfer = read_block(channel, position, {&read, 1});
    if (transfer.error_code != 0) {
        runtime_.raise_error(transfer.error_code);  // the byte stays as it was
        return;
    }
    byte = read;
}

void Channels::put_byte(std::int32_t channel, std::int64_t position, std::uint8_t byte) {
    if (runtime_.error_pending()) {
        return;
    }
    const BlockTransfer transfer = write_block(channel, position, {&byte, 1});
    if (transfer.error_code != 0) {
        runtime_.raise_error(transfer.error_code);
    }
}

void Channels::close_channel(std::int32_t channel) {
    if (runtime_.error_pending()) {
        return;
    }
    const auto found = table_.find(channel);
    if (found == table_.end() || !records_[found->second].open) {
        return;  // never opened, already closed, or not a file channel
    }
    // The reference is taken before the table entry goes, because erasing it invalidates `found`;
    // the record itself stays in `records_` as a free slot.
    OpenFile& file = records_[found->second];
    file.open = false;
    table_.erase(found);
    file.handle.reset();  // closes the file
}

void Channels::close_all_channels() {
    if (runtime_.error_pending()) {
        return;
    }
    // The table is ordered by channel number, so they close in ascending order.
    std::vector<std::int32_t> open_channels;
    // The numbers are copied first because `close_channel` erases from the table, which would
    // invalidate the iterator of a loop running over it.
    for (const auto& entry : table_) {
        open_channels.push_back(entry.first);
    }
    for (const std::int32_t channel : open_channels) {
        close_channel(channel);
    }
}

}  // namespace plyswap::files
