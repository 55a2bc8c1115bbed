// The checks between an accepted header and the record pass: both counts
// present, within the range the records can be counted in, and a declared
// layout the fixed records can convert.
#pragma once

#include <string_view>
#include <vector>

#include "conversion/conversion_state.h"

namespace plyswap::conversion {

// The rows of every check that fails, in the order they are reported; empty
// when the record pass may run.
std::vector<std::string_view> body_check_failures(const ConversionState& state);

}  // namespace plyswap::conversion
