// Whole records converted in memory: every value of more than one byte
// reversed, lists read by their counts in the input's byte order. What the
// values leave behind is noted (where the last value of each size began),
// for a caller that must leave its state as reading them one byte at a time
// would have left it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ply/record_layout.h"

namespace plyswap::codec {

// Where the last value of each size (1, 2, 4, 8 bytes) began in the input,
// -1 for none; the last list count read; whether a list count was negative.
struct RecordSeen {
    std::array<std::int64_t, 4> last_value{-1, -1, -1, -1};
    bool counted = false;
    std::uint64_t last_count = 0;
    bool negative_count = false;
};

struct ConvertedRecords {
    std::int64_t records = 0;
    std::size_t bytes = 0;  // input (and output) bytes of those records
    RecordSeen seen;
};

// Converts up to `most` whole records from the start of `input` into
// `output` (as large as `input`): the records that lie whole in it.
ConvertedRecords convert_records(std::span<const ply::PropertyLayout> properties,
                                 std::span<const std::uint8_t> input, std::uint8_t* output,
                                 std::int64_t most, bool input_is_big_endian);

// Converts `count` values of `size` bytes from `input` into `output`.
void reverse_values(const std::uint8_t* input, std::uint8_t* output, std::size_t count,
                    unsigned size);

// The size class of a value: 0 to 3 for 1, 2, 4 and 8 bytes.
int size_class(unsigned size);

}  // namespace plyswap::codec
