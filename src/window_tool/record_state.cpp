#include "window_tool/record_state.h"

#include <algorithm>

namespace plyswap::window_tool {

void leave_state(ConversionState& state, const codec::RecordSeen& seen,
                 std::span<const std::uint8_t> input) {
    // Cell n holds byte n of the last value that had n bytes or more. Going
    // from cell 8 down, each cell may take its byte from values of more
    // sizes than the one above it.
    std::int64_t from = -1;
    for (int cell = 8; cell >= 1; --cell) {
        for (std::size_t size = 0; size < seen.last_value.size(); ++size) {
            // Size class k holds values of 2^k bytes.
            if ((1u << size) >= static_cast<unsigned>(cell)) {
                from = std::max(from, seen.last_value[size]);
            }
        }
        if (from >= 0) {
            state.cell(cell).set_byte(input[static_cast<std::size_t>(from) + cell - 1]);
        }
    }
    if (seen.counted) {
        state.index_count = static_cast<values::single>(seen.last_count);
    }
    if (seen.negative_count) {
        state.negative_list_count = true;
    }
}

}  // namespace plyswap::window_tool
