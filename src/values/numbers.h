// The numeric types of the conversion and the rules for storing into them.
#pragma once

#include <cstdint>

namespace plyswap::values {

// The 80-bit double-extended format: x86-64 `long double`.
using extended = long double;
static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "extended must be the 80-bit double-extended format");

using single = float;

// Rounds to the nearest integer, ties to even; NaN and values whose rounded
// result lies outside the 64-bit range give INT64_MIN.
std::int64_t round_to_integer(extended value);

// Storing an extended value: into single and double by rounding to nearest,
// ties to even (overflow gives an infinity); into a 32-bit long through
// round_to_integer, keeping the low 32 bits.
single store_single(extended value);
double store_double(extended value);
std::int32_t store_long(extended value);

// Sets the floating-point environment the rules rely on: full extended precision, round-half-even,
// and no floating-point traps.
void set_floating_point_environment();

}  // namespace plyswap::values
