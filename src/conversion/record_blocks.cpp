/*
 * Converts binary records a block at a time by reversing the bytes of each value, either as whole
 * records of an element or as a plain run of values of one size. Input is first peeked at, then
 * converted into a second buffer, and only a successful commit moves the read and write positions.
 * After that the cells and the list count in the shared state are set from the values converted. A
 * result of 0 means that no position moved, so the caller has to get past this point another way.
 */
#include "conversion/record_blocks.h"

#include <algorithm>
#include <cstring>

#include "conversion/list_count.h"

namespace plyswap::conversion {

namespace {

// The largest record of the fixed layout: a block always holds one whole.
constexpr std::size_t least_block_bytes = 1 + 4 * 255;

// Index into Seen::last_value; class_size below is the way back, so the two must keep the same
// order.
int size_class(unsigned size) {
    switch (size) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 4:
            return 2;
        default:
            return 3;
    }
}
constexpr unsigned class_size[] = {1, 2, 4, 8};

// Writes `count` values of `size` bytes from `from` to `to`, each with its
// bytes reversed. Values are copied, never read in place as wider types.
void reverse_values(const std::uint8_t* from, std::uint8_t* to, std::size_t count, unsigned size) {
    // Values may lie at odd offsets, for example right after a 1-byte count. Reversing is the same
    // work in both directions, so the byte order of the input does not matter here.
    switch (size) {
        case 1:
            std::memcpy(to, from, count);
            return;
        case 2:
            for (std::size_t i = 0; i < count; ++i) {
                std::uint16_t value;
                std::memcpy(&value, from + 2 * i, 2);
                value = __builtin_bswap16(value);
                std::memcpy(to + 2 * i, &value, 2);
            }
            return;
        case 4:
            for (std::size_t i = 0; i < count; ++i) {
                std::uint32_t value;
                std::memcpy(&value, from + 4 * i, 4);
                value = __builtin_bswap32(value);
                std::memcpy(to + 4 * i, &value, 4);
            }
            return;
        default:
            for (std::size_t i = 0; i < count; ++i) {
                std::uint64_t value;
                std::memcpy(&value, from + 8 * i, 8);
                value = __builtin_bswap64(value);
                std::memcpy(to + 8 * i, &value, 8);
            }
            return;
    }
}

}  // namespace

// Reversing keeps every length, so both buffers have one size. output_ takes it from input_, which
// therefore has to be declared first in the class.
RecordBlocks::RecordBlocks(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
                           std::size_t block_bytes, bool input_is_big_endian)
    : state_(state),
      io_(io),
      runtime_(runtime),
      input_is_big_endian_(input_is_big_endian),
      input_(std::max(block_bytes, least_block_bytes)),
      output_(input_.size()) {}

// Bytes of the whole units that fit the buffer, at most `most` of them. With 1021 bytes and units
// of 19, 53 fit; if 10 are wanted the result is 190. It is 0 when a single unit is larger than the
// buffer.
std::size_t RecordBlocks::whole_units(std::int64_t most, std::size_t unit_bytes) const {
    const std::size_t fit = input_.size() / unit_bytes;
    const std::size_t units =
        most < static_cast<std::int64_t>(fit) ? static_cast<std::size_t>(most) : fit;
    return units * unit_bytes;
}

bool RecordBlocks::may_run() const {
    return runtime_.flags().event_flag.load() == 0 && state_.read_pos >= resume_at_;
}

// Holds block work back until the read position has passed this stretch: at position 1000 with 190
// bytes, may_run answers false below 1190.
void RecordBlocks::step_aside_over(std::size_t input_bytes) {
    resume_at_ = state_.read_pos + static_cast<double>(input_bytes);
}

// real_input may exceed input_bytes, since the peeked block can end in a partial record; only
// input_bytes are consumed. Both calls to io_ need the old read position, so the positions move
// last. On a refusal they stay as they were.
bool RecordBlocks::commit(std::size_t input_bytes, std::size_t real_input, bool past_end) {
    const std::span<const std::uint8_t> converted(output_.data(), input_bytes);
    if (!io_.put_block(state_.write_pos, converted, state_.read_pos,
                       std::span<const std::uint8_t>(input_.data(), real_input), input_bytes)) {
        step_aside_over(input_bytes);
        return false;
    }
    io_.consume_to(state_.read_pos + static_cast<double>(input_bytes), past_end);
    state_.read_pos += static_cast<double>(input_bytes);
    state_.write_pos += static_cast<double>(input_bytes);
    return true;
}

void RecordBlocks::leave_state(const Seen& seen) {
    // Cell n holds byte n of the last value that had n bytes or more. Going
    // from cell 8 down, each cell may take its byte from values of more
    // sizes than the one above it.
    std::int64_t from = -1;
    // Takes the original bytes from input_, so it has to run before the next peek. Example: a
    // 4-byte value at offset 0 and a 1-byte value at 4 give cells 4, 3 and 2 the bytes at 3, 2 and
    // 1, and cell 1 the byte at 4.
    for (int cell = 8; cell >= 1; --cell) {
        for (std::size_t size = 0; size < seen.last_value.size(); ++size) {
            if (class_size[size] >= static_cast<unsigned>(cell)) {
                from = std::max(from, seen.last_value[size]);
            }
        }
        if (from >= 0) {
            state_.cell(cell).set_byte(input_[static_cast<std::size_t>(from) + cell - 1]);
        }
    }
    // A block without any list leaves the earlier count standing, and the flag for negative counts
    // is only ever raised here.
    if (seen.counted) {
        state_.index_count = static_cast<values::single>(seen.last_count);
    }
    if (seen.negative_count) {
        state_.negative_list_count = true;
    }
}

// Converts one record starting at `at` and returns the offset just past it, or 0 when the record
// does not end within the `real` bytes. `at` never passes `real`, so the unsigned subtractions
// cannot wrap.
std::size_t RecordBlocks::convert_record(std::span<const PropertyLayout> properties, std::size_t at,
                                         std::size_t real, Seen& seen) {
    for (const PropertyLayout& property : properties) {
        if (!property.is_list) {
            const std::size_t bytes = std::size_t{property.size} * property.repeat;
            if (real - at < bytes) {
                return 0;
            }
            reverse_values(&input_[at], &output_[at], property.repeat, property.size);
            // Start of the last value of the run: four 4-byte values from offset 0 give 0 + 16 - 4
            // = 12.
            seen.last_value[size_class(property.size)] =
                static_cast<std::int64_t>(at + bytes - property.size);
            at += bytes;
            continue;
        }
        if (real - at < property.count_size) {
            return 0;
        }
        const ListCount count = read_list_count(&input_[at], property.count_size,
                                                property.count_signed, input_is_big_endian_);
        // Dividing the room avoids multiplying by a count that comes from the input. With 10 bytes
        // left after the count and 4-byte items, 2 fit and a count of 3 ends the attempt.
        if (count.items > (real - at - property.count_size) / property.size) {
            return 0;
        }
        reverse_values(&input_[at], &output_[at], 1, property.count_size);
        seen.last_value[size_class(property.count_size)] = static_cast<std::int64_t>(at);
        at += property.count_size;
        seen.counted = true;
        seen.last_count = count.items;
        seen.negative_count = seen.negative_count || count.negative;
        const auto items = static_cast<std::size_t>(count.items);
        // An empty list has no last item, and items - 1 would wrap around.
        if (items > 0) {
            reverse_values(&input_[at], &output_[at], items, property.size);
            seen.last_value[size_class(property.size)] =
                static_cast<std::int64_t>(at + (items - 1) * property.size);
            at += items * property.size;
        }
    }
    return at;
}

// Writes records of zeros for input that is already past its end. A list count read as zero brings
// no items, so a face of a 1-byte count and 4-byte indices takes one byte.
std::int64_t RecordBlocks::fill_past_end(std::span<const PropertyLayout> properties,
                                         std::int64_t most) {
    const std::size_t record_bytes = bytes_without_list_items(properties);
    const std::size_t records =
        std::min(static_cast<std::size_t>(most), input_.size() / record_bytes);
    const std::size_t bytes = records * record_bytes;
    std::fill_n(output_.begin(), bytes, 0);
    if (!commit(bytes, 0, true)) {
        return 0;
    }
    // Every value read as zeros: so does every cell it went through, and
    // every list count.
    unsigned widest = 0;
    // A list contributes only the size of its count, as none of its items is read. Cells above the
    // widest value keep what they held.
    for (const PropertyLayout& property : properties) {
        widest = std::max<unsigned>(widest, property.is_list ? property.count_size : property.size);
        if (property.is_list) {
            state_.index_count = 0;
        }
    }
    for (unsigned cell = 1; cell <= widest; ++cell) {
        state_.cell(static_cast<int>(cell)).set_byte(0);
    }
    state_.input_ended_early = true;
    return static_cast<std::int64_t>(records);
}

std::int64_t RecordBlocks::copy_records(const ElementLayout& element,
                                        std::span<const PropertyLayout> properties,
                                        std::int64_t most) {
    if (!may_run() || most <= 0) {
        return 0;
    }
    // A record without lists has one size: read only as many as are wanted.
    std::size_t wanted = input_.size();
    // With lists the record length is known only from the counts, so a whole block is peeked at.
    if (!has_lists(properties)) {
        wanted = whole_units(most, bytes_without_list_items(properties));
        if (wanted == 0) {
            return 0;
        }
    }
    const auto real = io_.peek_block(state_.read_pos, {input_.data(), wanted});
    if (!real) {
        step_aside_over(wanted);
        return 0;
    }
    // The end is taken as found only once a byte read on its own lay past
    // it, as every byte would be read one at a time.
    if (*real == 0 && element.short_records == ShortRecords::zero_fill && io_.past_end()) {
        return fill_past_end(properties, most);
    }
    Seen seen;
    std::size_t at = 0;
    std::int64_t records = 0;
    while (records < most && at < *real) {
        const std::size_t end = convert_record(properties, at, *real, seen);
        if (end == 0) {
            break;  // the record goes on past the block or past the input's end
        }
        at = end;
        ++records;
    }
    // Not even one record was complete. resume_at_ is left alone, so blocks may be tried again at
    // the next call.
    if (records == 0) {
        return 0;
    }
    // Commits up to the end of the last whole record; what was peeked at beyond it is read again
    // later.
    if (!commit(at, *real)) {
        return 0;
    }
    leave_state(seen);
    return records;
}

// Converts plain values of one size, without regard to records. With 10 bytes there and a size of
// 4, two values are committed, the last one at offset 4, and the 2 bytes left over stay unread.
// Zeros are not filled in past the end here.
std::int64_t RecordBlocks::copy_values(unsigned size, std::int64_t most) {
    if (!may_run() || most <= 0) {
        return 0;
    }
    const std::size_t wanted = whole_units(most, size);
    const auto real = io_.peek_block(state_.read_pos, {input_.data(), wanted});
    if (!real) {
        step_aside_over(wanted);
        return 0;
    }
    const std::size_t values = *real / size;
    if (values == 0) {
        return 0;
    }
    reverse_values(input_.data(), output_.data(), values, size);
    if (!commit(values * size, *real)) {
        return 0;
    }
    Seen seen;
    seen.last_value[size_class(size)] = static_cast<std::int64_t>((values - 1) * size);
    leave_state(seen);
    return static_cast<std::int64_t>(values);
}

}  // namespace plyswap::conversion
