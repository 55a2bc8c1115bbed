// The record of the conversion's variables, shared by the header pass, the
// count and layout checks and the record pass.
#pragma once

#include <cstdint>

#include "values/numbers.h"
#include "values/text.h"

namespace plyswap::window_tool {

// The fixed channel numbers of the two files.
inline constexpr std::int32_t input_channel = 12;
inline constexpr std::int32_t output_channel = 13;

struct ConversionState {
    values::TextString in_name;   // exactly as typed
    values::TextString out_name;  // typed, then trimmed of blanks
    double read_pos = 1;          // 1-based position of the next input byte
    double write_pos = 1;         // 1-based position of the next output byte
    double line_no = 1;           // number of the header line being assembled
    values::TextString line_buf;  // that line's bytes, without its line feed

    // The vertex count as a double so that counts past 16,777,216 are held;
    // up to that bound it is the count rounded to a single, as always.
    double vertex_count = 0;
    // The face count rounded half to even into 64 bits, so large counts are
    // never wrapped.
    std::int64_t face_count = 0;
    // Output position of the first byte of header line 2.
    double format_line_start = 0;

    // A value's bytes pass through the cells in input order: its first byte
    // through cell_1, its second through cell_2, and so on. Values of eight
    // bytes, which only a declared layout has, use all eight.
    values::ByteCell cell_1;
    values::ByteCell cell_2;
    values::ByteCell cell_3;
    values::ByteCell cell_4;
    values::ByteCell cell_5;
    values::ByteCell cell_6;
    values::ByteCell cell_7;
    values::ByteCell cell_8;
    values::single byte_code = 0;    // code of the header byte just read
    values::single index_count = 0;  // the last list count read (a face's index count)

    // Set when the record pass read past the end of the input.
    bool input_ended_early = false;
    // Set when a list count of a signed type was negative and read as none.
    bool negative_list_count = false;

    // Cell 1 to 8 by number.
    values::ByteCell& cell(int number);

    // Back to the values a conversion starts from (names kept).
    void reset_for_conversion();
};

}  // namespace plyswap::window_tool
