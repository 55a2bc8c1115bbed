/*
 * Moves the conversion's bytes between the input and output channels, singly or in blocks, with
 * both ways sharing the read position, the end flag and the kept originals. Where both channels
 * are one file, a write first keeps the unread input it would cover, and later reads prefer those
 * originals to the file. In block use, peek_block only looks, put_block writes while the peeked
 * input is still unconsumed, and consume_to then marks that input as read.
 */
#include "window_tool/conversion_io.h"

#include <algorithm>
#include <vector>

#include "values/numbers.h"
#include "window_tool/conversion_state.h"

namespace plyswap::window_tool {

ConversionIo::ConversionIo(files::Channels& channels, runtime::Runtime& runtime)
    : channels_(channels), runtime_(runtime) {
    // Compared once, at construction, so both channels must already be on their files. If either
    // identity is missing, the files count as separate and nothing is kept.
    const auto input = channels.identity(input_channel);
    const auto output = channels.identity(output_channel);
    same_file_ = input && output && *input == *output;
}

void ConversionIo::get(double position, values::ByteCell& cell) {
    if (runtime_.error_pending()) {
        return;  // transfers do nothing while an error waits to be shown
    }
    const std::int64_t at = values::round_to_integer(position);
    // Advanced before the read, so a position counts as read even if the read fails; max keeps a
    // repeated earlier position from moving it back.
    next_unread_ = std::max(next_unread_, at + 1);
    if (same_file_) {
        // Looked up before the drop, which covers this position too.
        const auto kept = kept_.find(at);
        kept_.drop_before(at + 1);
        if (kept) {
            cell.set_byte(kept->byte);
            past_end_ = kept->past_end;
            return;
        }
    }
    std::uint8_t byte = cell.byte();
    channels_.get_byte(input_channel, at, byte);
    cell.set_byte(byte);
    // A failed read leaves the cell as it was and tells nothing about the end.
    past_end_ = !runtime_.error_pending() && channels_.past_end(input_channel);
}

void ConversionIo::put(double position, const values::ByteCell& cell) {
    const std::int64_t at = values::round_to_integer(position);
    // A position already kept is not read again: the output may have replaced its byte since, and
    // the original would be lost.
    if (same_file_ && at >= next_unread_ && !kept_.find(at)) {
        keep_unread_input(at);
    }
    channels_.put_byte(output_channel, at, cell.byte());
}

void ConversionIo::keep_unread_input(std::int64_t position) {
    std::uint8_t original = 0;
    channels_.get_byte(input_channel, position, original);
    if (!runtime_.error_pending()) {
        kept_.keep(position, {original, channels_.past_end(input_channel)});
    }
}

std::optional<std::function<std::optional<std::size_t>(std::int64_t, std::span<std::uint8_t>)>>
ConversionIo::reader_for_other_thread() {
    platform::FileHandle* file = channels_.file_handle(input_channel);
    if (same_file_ || file == nullptr) {
        return std::nullopt;
    }
    // The function captures the bare pointer, so the file handle must outlive every call to it.
    return [file](std::int64_t position,
                  std::span<std::uint8_t> buffer) -> std::optional<std::size_t> {
        // Channel positions count from 1, file offsets from 0: position 1 reads offset 0.
        const platform::Transfer read = file->read_at(position - 1, buffer);
        if (read.error != 0) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(read.count);
    };
}

std::optional<std::size_t> ConversionIo::peek_block(double position,
                                                    std::span<std::uint8_t> buffer) {
    if (runtime_.error_pending()) {
        return std::nullopt;
    }
    const std::int64_t at = values::round_to_integer(position);
    const auto read = channels_.get_block(input_channel, at, buffer);
    if (read.error_code != 0) {
        return std::nullopt;
    }
    std::size_t real = static_cast<std::size_t>(read.count);
    if (same_file_ && !kept_.empty()) {
        // Kept originals stand in for what the output wrote over them; the
        // real input ends where the original file ended.
        const std::int64_t from = std::max(at, kept_.begin());
        // With at = 101, a buffer of 50 and originals spanning 120 up to but not including 130,
        // the loop visits 120 to 129 and fills buffer[19] to buffer[28].
        const std::int64_t to =
            std::min(at + static_cast<std::int64_t>(buffer.size()), kept_.end());
        for (std::int64_t p = from; p < to; ++p) {
            const auto kept = kept_.find(p);
            if (!kept) {
                continue;
            }
            const auto i = static_cast<std::size_t>(p - at);
            if (kept->past_end) {
                // Output may have lengthened the file since this position was kept, so the count
                // just read can include output bytes; the kept mark cuts it back to the original
                // end.
                real = std::min(real, i);
                break;
            }
            buffer[i] = kept->byte;
        }
    }
    return real;
}

void ConversionIo::consume_to(double end_position, bool past_end) {
    past_end_ = past_end;
    const std::int64_t end = values::round_to_integer(end_position);
    // The end is exclusive, so it is itself the next unread position; get adds one because it is
    // given the byte it reads.
    next_unread_ = std::max(next_unread_, end);
    if (same_file_) {
        kept_.drop_before(end);
    }
}

bool ConversionIo::put_block(double position, std::span<const std::uint8_t> bytes,
                             double input_position, std::span<const std::uint8_t> input,
                             std::size_t consumed) {
    if (runtime_.error_pending()) {
        return false;
    }
    const std::int64_t at = values::round_to_integer(position);
    const std::int64_t end = at + static_cast<std::int64_t>(bytes.size());
    const std::int64_t input_at = values::round_to_integer(input_position);
    const std::int64_t peeked_end = input_at + static_cast<std::int64_t>(input.size());
    // Input from here on did not go into the bytes being written. With at = 90, 40 bytes to write,
    // input_at = 100, 25 bytes peeked and 20 consumed, the write ends before 130: originals 120 to
    // 124 come from the peeked input and 125 to 129 from the file.
    const std::int64_t consumed_end = input_at + static_cast<std::int64_t>(consumed);
    // Keeps the originals of unread input in [from, to): from the peeked input
    // where it reaches, else read from the file.
    const auto keep_originals = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t p = from; p < std::min(to, peeked_end); ++p) {
            if (!kept_.find(p)) {
                kept_.keep(p, {input[static_cast<std::size_t>(p - input_at)], false});
            }
        }
        const std::int64_t rest = std::max(from, peeked_end);
        if (rest >= to) {
            return true;
        }
        std::vector<std::uint8_t> originals(static_cast<std::size_t>(to - rest));
        const auto read = channels_.get_block(input_channel, rest, originals);
        if (read.error_code != 0) {
            return false;
        }
        for (std::int64_t p = rest; p < to; ++p) {
            if (!kept_.find(p)) {
                // Positions the read did not reach are kept as past the end, so that a later read
                // still finds the original end after the output has lengthened the file.
                kept_.keep(p,
                           {originals[static_cast<std::size_t>(p - rest)], p - rest >= read.count});
            }
        }
        return true;
    };
    // Input this write covers and nobody has read yet is kept before it is
    // written over.
    if (same_file_ && !keep_originals(std::max({at, next_unread_, consumed_end}), end)) {
        return false;
    }
    const auto written = channels_.put_block(output_channel, at, bytes);
    if (written.error_code == 0) {
        return true;
    }
    // The input of this block will be read again one byte at a time: what
    // the write did reach of it is kept as it was.
    if (same_file_) {
        // With consumed no larger than input.size(), this range stays inside the peeked input.
        // That matters because the file already holds output there. In the example above, a write
        // stopping after 15 bytes reaches 104, so 100 to 104 are kept.
        keep_originals(std::max(at, next_unread_), std::min(at + written.count, consumed_end));
    }
    return false;
}

}  // namespace plyswap::window_tool
