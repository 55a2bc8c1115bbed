// The window tool's conversion state after records converted in memory:
// its cells, last list count and negative-count flag as reading the same
// values one byte at a time would have left them.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/conversion_state.h"
#include "conversion/record_conversion.h"

namespace plyswap::conversion {

// Leaves the cells, the last list count and the negative-count flag as the
// values seen, whose bytes are in `input`, leave them.
void leave_state(ConversionState& state, const RecordSeen& seen,
                 std::span<const std::uint8_t> input);

}  // namespace plyswap::conversion
