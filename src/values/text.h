// Text strings: counted byte strings with value semantics. Any byte 0 to 255
// may occur, NUL included; nothing is interpreted as a character set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/error_reporter.h"

namespace plyswap::values {

using TextString = std::string;

// The one-byte fixed-length text every transfer moves. Starts as 0x00.
class ByteCell {
public:
    ByteCell() = default;
    explicit ByteCell(std::uint8_t byte) : byte_(byte) {}

    // Fixed-length assignment: an empty source leaves one blank, a longer
    // source gives its first byte.
    void assign(std::string_view source);

    std::uint8_t byte() const { return byte_; }
    void set_byte(std::uint8_t byte) { byte_ = byte; }
    // The cell as a one-byte text.
    TextString text() const { return TextString(1, static_cast<char>(byte_)); }

private:
    std::uint8_t byte_ = 0;
};

// Truth values: -1 for true, 0 for false.
using TruthValue = std::int32_t;
inline constexpr TruthValue truth_true = -1;
inline constexpr TruthValue truth_false = 0;

TextString concat(std::string_view a, std::string_view b);

// Bytes from `start` (1-based) for `length` bytes, clipped to the text; a
// start of 0 or below uses up part of the length. Never records an error.
TextString substring(std::string_view text, std::int32_t start, std::int32_t length);

// Remove leading, respectively trailing, blanks (0x20) only.
TextString trim_left(std::string_view text);
TextString trim_right(std::string_view text);

TruthValue text_equal(std::string_view a, std::string_view b);
TruthValue text_not_equal(std::string_view a, std::string_view b);

// Code 0 to 255 of the first byte; records 5 and gives 0 for an empty text.
std::int32_t char_code(std::string_view text, runtime::ErrorReporter& errors);
inline std::int32_t char_code(const ByteCell& cell) {
    return cell.byte();
}

// The one-byte text of a code 0 to 255; records 5 and gives the empty text
// for any other code.
TextString char_from_code(std::int32_t code, runtime::ErrorReporter& errors);

}  // namespace plyswap::values
