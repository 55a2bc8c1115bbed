#include "conversion/header_words.h"

namespace plyswap::conversion {

std::vector<std::string_view> blank_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ') {
            ++at;
        }
        // Blanks at the end of the line leave nothing after `start`, so "a  b " gives two words
        // and no empty third.
        if (at > start) {
            words.push_back(line.substr(start, at - start));
        }
    }
    return words;
}

FormatLine classify_format_line(std::string_view line) {
    const auto words = blank_words(line);
    if (words.size() < 2) {
        return FormatLine::not_binary;
    }
    // Tested before the first word, so a second word "ascii" counts as text whatever the line
    // begins with.
    if (words[1] == "ascii") {
        return FormatLine::ascii;
    }
    if (words[0] != "format") {
        return FormatLine::not_binary;
    }
    if (words[1] == "binary_big_endian") {
        return FormatLine::big_endian;
    }
    if (words[1] == "binary_little_endian") {
        return FormatLine::little_endian;
    }
    return FormatLine::not_binary;
}

}  // namespace plyswap::conversion
