// What reading a header must give, worked out line by line from the header's
// rules alone: where and why it ends, the header as it is written once
// accepted (line 2 replaced by the other byte order's format line), the
// counts in the element lines' fixed columns, and the texts of the lines
// that may declare a layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plyswap::fuzz {

using Bytes = std::vector<std::uint8_t>;

enum class HeaderEnd {
    accepted,
    not_ply,
    no_end_header,
    empty_input,
    ascii_format,
    not_binary_format,
};

struct HeaderModel {
    HeaderEnd end = HeaderEnd::empty_input;
    // Input bytes the reading takes: up to the line feed of the line that
    // decides, or all of an input that ends inside the header.
    std::size_t input_bytes = 0;
    // The number of the line the reading ends on (the line being assembled
    // when the input ends).
    std::size_t last_line = 1;
    // The header as written when it is accepted.
    Bytes header;
    // Line 2 names big-endian data.
    bool big_endian = false;
    // The counts of the fixed columns, from lines 4 on, a later line
    // replacing an earlier count: the vertex count as held (a single up to
    // 2^24, a double beyond), the face count rounded half to even into 64
    // bits (out of that range: the lowest 64-bit value).
    double vertex_count = 0;
    std::int64_t face_count = 0;
    // Texts (blanks around them taken off) of the complete lines from line 3
    // up to the one before "end_header", or up to the last complete line.
    std::vector<std::string> layout_lines;
    // Count texts read in a prefix form with too many digits: each shows
    // the error dialog and reads as 0. Those of layout lines are counted by
    // the layout's reading (declared_model.h), not here.
    std::size_t overlong_fixed_counts = 0;
};

HeaderModel model_header(std::span<const std::uint8_t> input);

// A count text as the header's number reading gives it: its value, or 0
// with `overlong` set for a prefix form with too many digits.
long double read_count_text(std::string_view text, bool& overlong);
// The vertex count as held: a single when within 2^24, else a double.
double held_vertex_count(long double value);
// Rounded half to even into 64 bits; the lowest 64-bit value when out of
// range or not a number.
std::int64_t rounded_face_count(long double value);

}  // namespace plyswap::fuzz
