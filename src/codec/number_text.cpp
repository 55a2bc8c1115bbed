/*
 * Turns one value from text or raw bytes into a Number and back. The type picks both the routine
 * and the member of Number that holds the value: `integer`, `single` or `real`. Text goes through
 * a strict reader, which takes the whole text and names the problem, or a quick one, which reads a
 * leading value and returns 0 for whatever it leaves to the strict one. Both integer readers share
 * one range check, and both real readers rely on std::from_chars, with plus signs and NaN handled
 * around it. Bytes are assembled by shifts, so the host's byte order plays no part.
 */
#include "codec/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace plyswap::codec {

namespace {

// Both ends are 64-bit so that one struct holds uint32's highest and int32's lowest, and negating
// the lowest cannot overflow.
struct IntegerRange {
    std::int64_t lowest;
    std::int64_t highest;
    std::string_view text;
};

IntegerRange range_of(ply::ValueType type) {
    switch (type) {
        case ply::ValueType::int8:
            return {-128, 127, "-128 to 127"};
        case ply::ValueType::uint8:
            return {0, 255, "0 to 255"};
        case ply::ValueType::int16:
            return {-32768, 32767, "-32768 to 32767"};
        case ply::ValueType::uint16:
            return {0, 65535, "0 to 65535"};
        case ply::ValueType::int32:
            return {-2147483648LL, 2147483647LL, "-2147483648 to 2147483647"};
        case ply::ValueType::uint32:
            return {0, 4294967295LL, "0 to 4294967295"};
        case ply::ValueType::float32:
        case ply::ValueType::float64:
            break;
    }
    return {0, 0, ""};
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The integer of that sign and magnitude, where the type holds it.
bool signed_in_range(std::uint64_t magnitude, bool negative, ply::ValueType type, Number& number) {
    const IntegerRange range = range_of(type);
    if (negative) {
        // Compared as magnitudes, before any conversion to signed: for int8 the limit is 128, so
        // "-128" passes and "-129" does not. For unsigned types it is 0, so "-0" is read as 0 and
        // "-1" is out of range.
        if (magnitude > static_cast<std::uint64_t>(-range.lowest)) {
            return false;
        }
        number.integer = -static_cast<std::int64_t>(magnitude);
    } else {
        if (magnitude > static_cast<std::uint64_t>(range.highest)) {
            return false;
        }
        number.integer = static_cast<std::int64_t>(magnitude);
    }
    return true;
}

// One sign is taken off here and the rest must be digits alone, so "+-5" and a lone "-" are not
// numbers.
TextProblem read_integer(std::string_view text, ply::ValueType type, Number& number) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return TextProblem::not_a_number;
    }
    std::uint64_t magnitude = 0;
    // Up to 19 digits cannot pass 2^64: read and tested in one pass, as
    // nearly every value in a file is.
    if (text.size() <= 19) {
        for (const char c : text) {
            // A character below '0' wraps to a large unsigned value, so one comparison rejects
            // those on both sides of the digits.
            const auto digit = static_cast<unsigned>(c - '0');
            if (digit > 9) {
                return TextProblem::not_a_number;
            }
            magnitude = magnitude * 10 + digit;
        }
    } else {
        // Digits are checked before the value is parsed, so that a long text with a letter in it
        // is reported as not a number, not as out of range. Leading zeros can still make such a
        // text valid.
        for (const char c : text) {
            if (!is_digit(c)) {
                return TextProblem::not_a_number;
            }
        }
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), magnitude);
        if (error == std::errc::result_out_of_range) {
            return TextProblem::out_of_range;
        }
        if (error != std::errc() || end != text.data() + text.size()) {
            return TextProblem::not_a_number;
        }
    }
    return signed_in_range(magnitude, negative, type, number) ? TextProblem::none
                                                              : TextProblem::out_of_range;
}

// The integer a text of a sign and at most 19 digits starts with, read as
// read_integer reads that text alone.
std::size_t read_integer_start(std::string_view text, ply::ValueType type, Number& number) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative)) {
        at = 1;
    }
    const std::size_t first_digit = at;
    std::uint64_t magnitude = 0;
    for (; at < text.size() && at - first_digit < 19; ++at) {
        const auto digit = static_cast<unsigned>(text[at] - '0');
        if (digit > 9) {
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    // No digit at all, or a twentieth one following: the loop stops at 19, and accepting the text
    // there would cut a longer number short.
    if (at == first_digit || (at < text.size() && is_digit(text[at]))) {
        return 0;
    }
    return signed_in_range(magnitude, negative, type, number) ? at : 0;
}

// Whether a decimal text that did not fit its type is a number below one
// in size (it rounds to zero) rather than above the type's largest: where
// its first digit other than zero stands, counted from the decimal point.
bool below_one(std::string_view text) {
    // For "0.05" the zero after the point takes it to -1, for "0.5" it stays 0, for "12.5" it
    // reaches 2.
    std::int64_t place = 0;  // the power of ten of the first significant digit, plus one
    bool seen_point = false;
    bool significant = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            seen_point = true;
        } else if (is_digit(c)) {
            if (c != '0' && !significant) {
                significant = true;
            }
            if (!seen_point && significant) {
                ++place;
            } else if (seen_point && !significant) {
                --place;
            }
        } else {
            break;
        }
    }
    if (!significant) {
        return true;
    }
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        for (; i < text.size() && is_digit(text[i]); ++i) {
            // Capped at each digit, so that a very long exponent cannot overflow 64 bits.
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
        }
        exponent = negative ? -exponent : exponent;
    }
    // With "1e-400" the sum is 1 - 400 = -399, below one; with "1e400" it is 401, above.
    return place + exponent <= 0;
}

template <typename Real>
TextProblem read_real(std::string_view text, Real& value) {
    bool negative = false;
    std::string_view unsigned_text = text;
    // std::from_chars takes a leading '-' but no '+', so the plus is removed here; the minus stays
    // in the text and is only remembered for the out-of-range case.
    if (!unsigned_text.empty() && unsigned_text.front() == '+') {
        unsigned_text.remove_prefix(1);
        // A second sign after the first is no number.
        if (!unsigned_text.empty() &&
            (unsigned_text.front() == '-' || unsigned_text.front() == '+')) {
            return TextProblem::not_a_number;
        }
    } else if (!unsigned_text.empty() && unsigned_text.front() == '-') {
        negative = true;
    }
    if (unsigned_text.empty()) {
        return TextProblem::not_a_number;
    }
    const char* const last = unsigned_text.data() + unsigned_text.size();
    const auto [end, error] = std::from_chars(unsigned_text.data(), last, value);
    // std::from_chars reports too large and too small alike and leaves `value` untouched, so
    // below_one tells them apart. The text must be used up to its end: "1e999x" falls through to
    // not_a_number.
    if (error == std::errc::result_out_of_range && end == last) {
        if (!below_one(unsigned_text.substr(negative ? 1 : 0))) {
            return TextProblem::out_of_range;
        }
        // Too small for the type: it rounds to zero, keeping its sign.
        value = negative ? -Real{0} : Real{0};
        return TextProblem::none;
    }
    if (error != std::errc() || end != last) {
        return TextProblem::not_a_number;
    }
    if (std::isnan(value)) {
        // Whatever "nan(...)" says, a plain quiet NaN of its sign: text
        // carries no payload either way.
        value = std::copysign(std::numeric_limits<Real>::quiet_NaN(), value);
    }
    return TextProblem::none;
}

// The real a text starts with, read as read_real reads that text alone:
// the same signs, the same NaN; a value out of the type's range left to it.
template <typename Real>
std::size_t read_real_start(std::string_view text, Real& value) {
    std::size_t at = 0;
    if (!text.empty() && text.front() == '+') {
        at = 1;
        if (text.size() > 1 && (text[1] == '-' || text[1] == '+')) {
            return 0;
        }
    }
    const char* const first = text.data() + at;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // The error may also be a value out of range; returning 0 leaves it to read_number to tell
    // overflow from rounding to zero.
    if (error != std::errc() || end == first) {
        return 0;
    }
    if (std::isnan(value)) {
        value = std::copysign(std::numeric_limits<Real>::quiet_NaN(), value);
    }
    return static_cast<std::size_t>(end - text.data());
}

// Goes from the most significant byte to the least, wherever that lies: bytes 01 02 give 0x0102 =
// 258 in big-endian order and 0x0201 = 513 in little-endian.
template <typename Word>
Word load(const std::uint8_t* bytes, bool big_endian) {
    Word value = 0;
    for (std::size_t i = 0; i < sizeof(Word); ++i) {
        const std::size_t at = big_endian ? i : sizeof(Word) - 1 - i;
        value = static_cast<Word>(value << 8 | bytes[at]);
    }
    return value;
}

// The mirror of load: `i` runs from the least significant byte, which goes last in big-endian
// order and first in little-endian.
template <typename Word>
void store(Word value, std::uint8_t* bytes, bool big_endian) {
    for (std::size_t i = 0; i < sizeof(Word); ++i) {
        const std::size_t at = big_endian ? sizeof(Word) - 1 - i : i;
        bytes[at] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

// The type is set before the text is read, so it stands even when a problem is returned. A float32
// is parsed straight to float, without a double between that could round twice.
TextProblem read_number(std::string_view text, ply::ValueType type, Number& number) {
    number.type = type;
    switch (type) {
        case ply::ValueType::float32:
            return read_real(text, number.single);
        case ply::ValueType::float64:
            return read_real(text, number.real);
        default:
            return read_integer(text, type, number);
    }
}

std::size_t read_number_start(std::string_view text, ply::ValueType type, Number& number) {
    number.type = type;
    switch (type) {
        case ply::ValueType::float32:
            return read_real_start(text, number.single);
        case ply::ValueType::float64:
            return read_real_start(text, number.real);
        default:
            return read_integer_start(text, type, number);
    }
}

// No terminating zero is written; the returned length marks the end. A float goes to the float
// overload, so 0.1f is written "0.1" and not with the digits its double value would need.
std::size_t write_number(const Number& number, char* out) {
    char* const last = out + longest_number_text;
    std::to_chars_result written{};
    switch (number.type) {
        case ply::ValueType::float32:
            written = std::to_chars(out, last, number.single);
            break;
        case ply::ValueType::float64:
            written = std::to_chars(out, last, number.real);
            break;
        default:
            written = std::to_chars(out, last, number.integer);
            break;
    }
    return static_cast<std::size_t>(written.ptr - out);
}

std::string_view integer_range(ply::ValueType type) {
    return range_of(type).text;
}

Number number_from_bytes(const std::uint8_t* bytes, ply::ValueType type, bool big_endian) {
    Number number;
    number.type = type;
    switch (type) {
        case ply::ValueType::int8:
            // The cast to the signed type of the same width restores the sign: byte FF is -1 as
            // int8 and 255 as uint8.
            number.integer = static_cast<std::int8_t>(bytes[0]);
            break;
        case ply::ValueType::uint8:
            number.integer = bytes[0];
            break;
        case ply::ValueType::int16:
            number.integer = static_cast<std::int16_t>(load<std::uint16_t>(bytes, big_endian));
            break;
        case ply::ValueType::uint16:
            number.integer = load<std::uint16_t>(bytes, big_endian);
            break;
        case ply::ValueType::int32:
            number.integer = static_cast<std::int32_t>(load<std::uint32_t>(bytes, big_endian));
            break;
        case ply::ValueType::uint32:
            number.integer = load<std::uint32_t>(bytes, big_endian);
            break;
        case ply::ValueType::float32:
            number.single = std::bit_cast<float>(load<std::uint32_t>(bytes, big_endian));
            break;
        case ply::ValueType::float64:
            number.real = std::bit_cast<double>(load<std::uint64_t>(bytes, big_endian));
            break;
    }
    return number;
}

void number_to_bytes(const Number& number, std::uint8_t* bytes, bool big_endian) {
    switch (number.type) {
        case ply::ValueType::int8:
        case ply::ValueType::uint8:
            bytes[0] = static_cast<std::uint8_t>(number.integer);
            break;
        case ply::ValueType::int16:
        case ply::ValueType::uint16:
            // Signed and unsigned share a case, since the cast keeps the low bits: -1 and 65535
            // both store FF FF. The integer has to be in its type's range, or its high bits are
            // lost.
            store(static_cast<std::uint16_t>(number.integer), bytes, big_endian);
            break;
        case ply::ValueType::int32:
        case ply::ValueType::uint32:
            store(static_cast<std::uint32_t>(number.integer), bytes, big_endian);
            break;
        case ply::ValueType::float32:
            store(std::bit_cast<std::uint32_t>(number.single), bytes, big_endian);
            break;
        case ply::ValueType::float64:
            store(std::bit_cast<std::uint64_t>(number.real), bytes, big_endian);
            break;
    }
}

}  // namespace plyswap::codec
