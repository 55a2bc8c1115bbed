// The record pass's fast path: whole records, or whole values of a long
// run, moved in blocks of a set size with the same bytes, positions and
// cells as one byte at a time. It steps aside (doing nothing) whenever the
// byte-by-byte path must act: an event to check, a transfer that fails or
// comes back short, input that ends inside the block.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "conversion/conversion_io.h"
#include "conversion/conversion_state.h"
#include "conversion/record_layout.h"
#include "runtime/runtime.h"

namespace plyswap::conversion {

class RecordBlocks {
public:
    RecordBlocks(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
                 std::size_t block_bytes, bool input_is_big_endian);

    // Copies up to `most` whole records of the element from the positions
    // the pass stands at; how many were copied, 0 when it stepped aside.
    // For an element that zero-fills, once a byte read on its own has found
    // the input's end, the records that begin past it are written as the
    // zero bytes they read as (every list count 0).
    std::int64_t copy_records(const ElementLayout& element,
                              std::span<const PropertyLayout> properties, std::int64_t most);
    // Copies up to `most` whole values of `size` bytes (a long run of
    // scalars, or a list's items); how many, 0 when it stepped aside.
    std::int64_t copy_values(unsigned size, std::int64_t most);

private:
    // What the values of a block leave behind: where the last value of each
    // size (1, 2, 4, 8) began, so the cells can be left as the last values
    // read through them left them; the last list count; whether a list
    // count was negative.
    struct Seen {
        std::array<std::int64_t, 4> last_value{-1, -1, -1, -1};
        bool counted = false;
        std::uint64_t last_count = 0;
        bool negative_count = false;
    };

    bool may_run() const;
    // Bytes of as many whole units of `unit_bytes` as the block holds, at
    // most `most`.
    std::size_t whole_units(std::int64_t most, std::size_t unit_bytes) const;
    // Converts one record at `at` of the `real` bytes; its end, or 0 when it
    // does not lie whole in them.
    std::size_t convert_record(std::span<const PropertyLayout> properties, std::size_t at,
                               std::size_t real, Seen& seen);
    // Writes the converted bytes and takes their input as read.
    bool commit(std::size_t input_bytes, std::size_t real_input, bool past_end = false);
    void leave_state(const Seen& seen);
    // After a failed transfer the bytes it covered go one at a time, where
    // the failure is met and reported, before blocks are tried again.
    void step_aside_over(std::size_t input_bytes);
    std::int64_t fill_past_end(std::span<const PropertyLayout> properties, std::int64_t most);

    ConversionState& state_;
    ConversionIo& io_;
    runtime::Runtime& runtime_;
    bool input_is_big_endian_;
    std::vector<std::uint8_t> input_;
    std::vector<std::uint8_t> output_;
    double resume_at_ = 0;  // input position from which blocks may run again
};

}  // namespace plyswap::conversion
