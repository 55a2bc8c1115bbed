// Rounding to integers and storing extended values into the narrower types.
#include "values/numbers.h"

#include <math.h>

#include <limits>

namespace plyswap::values {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "narrowing must round as IEEE 754 does, overflowing to an infinity");

std::int64_t round_to_integer(extended value) {
    // roundevenl rounds ties to even whatever the current rounding mode is.
    const extended rounded = ::roundevenl(value);
    constexpr extended two_to_63 = 0x1p63L;
    // Also false for a NaN.
    if (!(rounded >= -two_to_63 && rounded < two_to_63)) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(rounded);
}

single store_single(extended value) {
    return static_cast<single>(value);
}

double store_double(extended value) {
    return static_cast<double>(value);
}

std::int32_t store_long(extended value) {
    // Only the low 32 bits are kept: there is no overflow check.
    const auto whole = static_cast<std::uint64_t>(round_to_integer(value));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(whole));
}

}  // namespace plyswap::values
