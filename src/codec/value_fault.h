// What is wrong with a value of a text body, and where: the line, the
// element, the record (counted from 0, as face indices count vertices), the
// property and the text found. Said in one line for a refusal, and kept as
// it is for the checker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ply/type_words.h"

namespace plyswap::codec {

struct ValueFault {
    enum class Kind : std::uint8_t {
        not_a_number,   // no number of its type's kind
        out_of_range,   // a number the type cannot hold
        too_long,       // more characters than any value has
        missing_value,  // the line ends before this value
        extra_value,    // the line goes on after the record's last value
        blank_line,     // a blank line where a record was due
    };
    Kind kind = Kind::not_a_number;
    std::uint64_t line = 0;  // 1-based, counting the header's lines
    std::string element;
    std::int64_t record = 0;
    std::string property;    // empty for a fault of the record as a whole
    bool in_list = false;    // an item of a list, not its count
    std::uint64_t item = 0;  // which item, counted from 0
    ply::ValueType type = ply::ValueType::int32;
    std::string text;  // the value's first `quoted_bytes` bytes, escaped
    // The whole value's bytes; past `longest_counted`, only that it has more.
    std::uint64_t length = 0;
};

// What a message quotes of a value, and how far a value's length is told.
inline constexpr std::size_t quoted_bytes = 40;
inline constexpr std::uint64_t longest_counted = 256;

// A value's text as a message shows it: its first quoted_bytes bytes,
// control bytes escaped ("\x01").
std::string shown_value(std::string_view text);

// "line 12, element vertex, record 5, property red: "256" is out of range
// for uchar (0 to 255)".
std::string describe(const ValueFault& fault);

}  // namespace plyswap::codec
