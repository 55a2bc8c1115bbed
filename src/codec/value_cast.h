// One value given another type, exactly where the new type holds it: an
// integer into another integer type within its range, any integer or float
// into double, a float or double into an integer type when it is a whole
// number in range, and into float rounded to the nearest (ties to even)
// where it is not a float already, NaN and the infinities kept as they are.
#pragma once

#include <cstdint>
#include <string>

#include "codec/number_text.h"

namespace plyswap::codec {

enum class CastOutcome : std::uint8_t {
    exact,         // the same value
    rounded,       // the nearest float, another value
    out_of_range,  // a number the type cannot hold
    not_integer,   // a number with a fraction, for an integer type
    not_finite,    // NaN or an infinity, for an integer type
};

// Writes `value` as type `to` into `out`; `out` is set only for exact and
// rounded values.
CastOutcome cast_number(const Number& value, ply::ValueType to, Number& out);

// Why a value cannot be given the type, for messages:
// "-1 is out of range for uchar (0 to 255)", "2.5 is not an integer (int)".
std::string cast_problem(const Number& value, ply::ValueType to, CastOutcome outcome);

}  // namespace plyswap::codec
