/*
 * Converts one number to another type and words the message for a conversion that fails. The
 * target type picks the path: integer targets go through a whole-number check and a range check,
 * double takes the value as it is, and float may round. Each result is built in a local and copied
 * to `out` only on success, so a refused value leaves `out` untouched. The outcome returned is
 * what the message function later takes, with the same value and type.
 */
#include "codec/value_cast.h"

#include <cmath>
#include <limits>

namespace plyswap::codec {

namespace {

// Both ends are inclusive. 64 bits hold the lowest int32 and the highest uint32 alike, so one
// signed comparison serves every integer type.
struct Range {
    std::int64_t low;
    std::int64_t high;
};

// Meant for integer types only: a float type would fall to the default and get uint32's range. The
// caller checks `is_integer` first.
Range range_of(ply::ValueType type) {
    switch (type) {
        case ply::ValueType::int8:
            return {-128, 127};
        case ply::ValueType::uint8:
            return {0, 255};
        case ply::ValueType::int16:
            return {-32768, 32767};
        case ply::ValueType::uint16:
            return {0, 65535};
        case ply::ValueType::int32:
            return {-2147483648LL, 2147483647LL};
        case ply::ValueType::uint32:
        default:
            break;
    }
    return {0, 4294967295LL};
}

// The value as a double, exactly for every type a file holds.
double as_double(const Number& value) {
    switch (value.type) {
        case ply::ValueType::float32:
            return value.single;
        case ply::ValueType::float64:
            return value.real;
        default:
            break;
    }
    return static_cast<double>(value.integer);
}

}  // namespace

CastOutcome cast_number(const Number& value, ply::ValueType to, Number& out) {
    Number result;
    result.type = to;
    if (ply::is_integer(to)) {
        const Range range = range_of(to);
        std::int64_t whole = value.integer;
        if (!ply::is_integer(value.type)) {
            const double real = as_double(value);
            if (!std::isfinite(real)) {
                return CastOutcome::not_finite;
            }
            // NaN and the infinities are gone by here, so this finds fractions only: 2.5 truncates
            // to 2 and is refused, while -0.0 equals its truncation and becomes 0.
            if (real != std::trunc(real)) {
                return CastOutcome::not_integer;
            }
            // Past every range an integer type has; compared before the
            // conversion, which would be undefined out there.
            if (real < -4294967296.0 || real > 4294967296.0) {
                return CastOutcome::out_of_range;
            }
            whole = static_cast<std::int64_t>(real);
        }
        // Settles what the coarse bound lets through: 4294967296.0 passes that one, but is one
        // above uint32's high and is refused here.
        if (whole < range.low || whole > range.high) {
            return CastOutcome::out_of_range;
        }
        result.integer = whole;
        out = result;
        return CastOutcome::exact;
    }
    if (to == ply::ValueType::float64) {
        result.real = as_double(value);
        out = result;
        return CastOutcome::exact;
    }
    // To float.
    if (value.type == ply::ValueType::float32) {
        // Copied whole rather than converted, so a NaN needs no special case.
        out = value;
        return CastOutcome::exact;
    }
    if (ply::is_integer(value.type)) {
        result.single = static_cast<float>(value.integer);
        out = result;
        // Converting back shows whether the float kept the integer: 16777217 becomes 16777216 and
        // counts as rounded. No integer here exceeds 32 bits, so the way back fits an int64.
        // `value` is read after `out` is set, so the two must be separate objects.
        return static_cast<std::int64_t>(result.single) == value.integer ? CastOutcome::exact
                                                                         : CastOutcome::rounded;
    }
    const double real = value.real;
    if (std::isnan(real) || std::isinf(real)) {
        // The plain quiet NaN of its sign, or the infinity.
        result.single = std::isnan(real)
                            ? std::copysign(std::numeric_limits<float>::quiet_NaN(),
                                            static_cast<float>(std::signbit(real) ? -1 : 1))
                            : static_cast<float>(real);
        out = result;
        return CastOutcome::exact;
    }
    // Rounded to nearest, ties to even, as the processor's default mode
    // does; a finite value past the largest float is out of its range.
    result.single = static_cast<float>(real);
    if (std::isinf(result.single)) {
        return CastOutcome::out_of_range;
    }
    out = result;
    return static_cast<double>(result.single) == real ? CastOutcome::exact : CastOutcome::rounded;
}

// Gives an empty string for exact and rounded, which are no problem to report. The range in
// brackets is added for integer types only, so 1e39 to float names just the type.
std::string cast_problem(const Number& value, ply::ValueType to, CastOutcome outcome) {
    char text[longest_number_text + 1];
    const std::string written(text, write_number(value, text));
    const std::string name(ply::type_name(to));
    switch (outcome) {
        case CastOutcome::out_of_range:
            return written + " is out of range for " + name +
                   (ply::is_integer(to) ? " (" + std::string(integer_range(to)) + ")" : "");
        case CastOutcome::not_integer:
            return written + " is not an integer (" + name + ")";
        case CastOutcome::not_finite:
            return written + " is no finite number, which " + name + " cannot hold";
        case CastOutcome::exact:
        case CastOutcome::rounded:
            break;
    }
    return {};
}

}  // namespace plyswap::codec
