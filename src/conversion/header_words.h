// Header lines read by their blank-separated words.
#pragma once

#include <string_view>
#include <vector>

namespace plyswap::conversion {

// The words of a line, separated by one or more blanks (0x20).
std::vector<std::string_view> blank_words(std::string_view line);

enum class FormatLine { big_endian, little_endian, ascii, not_binary };

// Reads line 2: "format", then "binary_big_endian" or "binary_little_endian",
// then anything. A second word "ascii" says the data is text.
FormatLine classify_format_line(std::string_view line);

}  // namespace plyswap::conversion
