// The window tool's conversion state after records converted in memory:
// its cells, last list count and negative-count flag as reading the same
// values one byte at a time would have left them.
#pragma once

#include <cstdint>
#include <span>

#include "codec/record_conversion.h"
#include "window_tool/conversion_state.h"

namespace plyswap::window_tool {

// Leaves the cells, the last list count and the negative-count flag as the
// values seen, whose bytes are in `input`, leave them.
void leave_state(ConversionState& state, const codec::RecordSeen& seen,
                 std::span<const std::uint8_t> input);

}  // namespace plyswap::window_tool
