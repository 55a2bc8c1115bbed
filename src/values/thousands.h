// Counts as people read them: 35947 as "35,947".
#pragma once

#include <cstdint>
#include <string>

namespace plyswap::values {

std::string with_thousands(std::uint64_t number);

}  // namespace plyswap::values
