/*
 * Moves bytes between the input and output channels, singly with get and put or in blocks with
 * peek_block, put_block and consume_to. Both ways share next_unread_, the first input position not
 * yet consumed, and kept_, the originals of unread bytes that a write covers. When both channels
 * reach one file, writes fill kept_ before they overwrite, and reads prefer it to the file's
 * present bytes.
 */
#include "conversion/conversion_io.h"

#include <algorithm>
#include <vector>

#include "conversion/conversion_state.h"
#include "values/numbers.h"

namespace plyswap::conversion {

ConversionIo::ConversionIo(files::Channels& channels, files::Runtime& runtime)
    : channels_(channels), runtime_(runtime) {
    // Compared once, here, so the channels have to be opened before this object is made; a missing
    // identity counts as two different files.
    const auto input = channels.identity(input_channel);
    const auto output = channels.identity(output_channel);
    same_file_ = input && output && *input == *output;
}

void ConversionIo::get(double position, values::ByteCell& cell) {
    if (runtime_.error_pending()) {
        return;  // transfers do nothing while an error waits to be shown
    }
    const std::int64_t at = values::round_to_integer(position);
    next_unread_ = std::max(next_unread_, at + 1);
    if (same_file_) {
        // Looked up before the drop, which takes the entry at this position too.
        const auto kept = kept_.find(at);
        kept_.drop_before(at + 1);
        if (kept) {
            cell.set_byte(kept->byte);
            past_end_ = kept->past_end;
            return;
        }
    }
    channels_.get_byte(input_channel, at, cell);
    // A failed read leaves the cell as it was and tells nothing about the end.
    past_end_ = !runtime_.error_pending() && channels_.past_end(input_channel);
}

void ConversionIo::put(double position, const values::ByteCell& cell) {
    const std::int64_t at = values::round_to_integer(position);
    // With next_unread_ at 34, a put at 36 first saves input byte 36, while a put at 33 saves
    // nothing. A position already kept is skipped, because the file may hold output there by now.
    if (same_file_ && at >= next_unread_ && !kept_.find(at)) {
        keep_unread_input(at);
    }
    channels_.put_byte(output_channel, at, cell);
}

void ConversionIo::keep_unread_input(std::int64_t position) {
    values::ByteCell original;
    channels_.get_byte(input_channel, position, original);
    if (!runtime_.error_pending()) {
        kept_.keep(position, {original.byte(), channels_.past_end(input_channel)});
    }
}

// Fills the buffer without consuming it: next_unread_ and kept_ stay as they are until consume_to.
// Gives the number of real input bytes, or nothing on an error.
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
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            const auto kept = kept_.find(at + static_cast<std::int64_t>(i));
            if (kept) {
                // With 4 bytes read at 100 and position 102 kept as past the end, the result is 2,
                // even though the output has since lengthened the file.
                if (kept->past_end) {
                    real = i;
                    break;
                }
                buffer[i] = kept->byte;
            } else if (i >= real) {
                break;
            }
            real = std::max(real, i + 1);
        }
    }
    return real;
}

void ConversionIo::consume_to(double end_position) {
    const std::int64_t end = values::round_to_integer(end_position);
    next_unread_ = std::max(next_unread_, end);
    if (same_file_) {
        kept_.drop_before(end);
    }
}

bool ConversionIo::put_block(double position, std::span<const std::uint8_t> bytes,
                             double input_position, std::span<const std::uint8_t> input) {
    if (runtime_.error_pending()) {
        return false;
    }
    const std::int64_t at = values::round_to_integer(position);
    if (same_file_) {
        // Keep the originals of every unread input byte the write covers: from
        // the peeked input where it reaches, else read from the file.
        const std::int64_t input_at = values::round_to_integer(input_position);
        const std::int64_t end = at + static_cast<std::int64_t>(bytes.size());
        const std::int64_t peeked_end = input_at + static_cast<std::int64_t>(input.size());
        // The start must not lie below input_at, or the index turns negative. For a write over 104
        // to 203 with 101 to 200 peeked and next_unread_ at 101, this loop keeps 104 to 200 and
        // the read below fetches 201 to 203.
        for (std::int64_t p = std::max(at, next_unread_); p < std::min(end, peeked_end); ++p) {
            if (!kept_.find(p)) {
                kept_.keep(p, {input[static_cast<std::size_t>(p - input_at)], false});
            }
        }
        const std::int64_t rest = std::max({at, next_unread_, peeked_end});
        if (rest < end) {
            std::vector<std::uint8_t> originals(static_cast<std::size_t>(end - rest));
            const auto read = channels_.get_block(input_channel, rest, originals);
            // Returns before the write, so no original is overwritten that could not be kept.
            if (read.error_code != 0) {
                return false;
            }
            for (std::int64_t p = rest; p < end; ++p) {
                if (!kept_.find(p)) {
                    kept_.keep(
                        p, {originals[static_cast<std::size_t>(p - rest)], p - rest >= read.count});
                }
            }
        }
    }
    const auto written = channels_.put_block(output_channel, at, bytes);
    return written.error_code == 0;
}

}  // namespace plyswap::conversion
