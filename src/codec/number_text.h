// One value of a PLY property between its text form and its number: text
// read by the rules of the value's type (a decimal integer with an optional
// sign in the type's range; a decimal real, or nan, inf or infinity in any
// case, rounded correctly to float or double), and written as the shortest
// text that reads back to the same value.
#pragma once

#include <cstdint>
#include <string_view>

#include "ply/type_words.h"

namespace plyswap::codec {

// A value as its type holds it: integers of every width in `integer`, a
// float in `single`, a double in `real`.
struct Number {
    ply::ValueType type = ply::ValueType::int32;
    std::int64_t integer = 0;
    float single = 0;
    double real = 0;
};

enum class TextProblem : std::uint8_t {
    none,
    not_a_number,  // no number of the type's kind
    out_of_range,  // a number, but not one the type can hold
};

// Reads the whole of `text` as a value of `type`.
TextProblem read_number(std::string_view text, ply::ValueType type, Number& number);

// Reads the value `text` starts with, without first finding where it ends:
// how many bytes it took, when read_number would take those bytes alone
// as the same value without a problem; 0 when they are no such value, or
// one this reading leaves to read_number (a problem, very many digits).
// Whether the value ends there is the caller's to judge.
std::size_t read_number_start(std::string_view text, ply::ValueType type, Number& number);

// The most characters written for one value.
inline constexpr std::size_t longest_number_text = 32;

// Writes the value's text at `out` (room for longest_number_text bytes);
// returns how many bytes it took.
std::size_t write_number(const Number& number, char* out);

// The range of an integer type, for messages: "0 to 255".
std::string_view integer_range(ply::ValueType type);

// A value from its bytes as they lie in a file of that byte order, and back.
Number number_from_bytes(const std::uint8_t* bytes, ply::ValueType type, bool big_endian);
void number_to_bytes(const Number& number, std::uint8_t* bytes, bool big_endian);

}  // namespace plyswap::codec
