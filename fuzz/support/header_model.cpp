#include "support/header_model.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace plyswap::fuzz {

namespace {

constexpr std::string_view little_endian_line = "format binary_little_endian 1.0\n";
constexpr std::string_view big_endian_line = "format binary_big_endian 1.0\n";

enum class FormatKind { big, little, ascii, other };

std::string_view without_outer_blanks(std::string_view line) {
    while (!line.empty() && line.front() == ' ') {
        line.remove_prefix(1);
    }
    while (!line.empty() && line.back() == ' ') {
        line.remove_suffix(1);
    }
    return line;
}

// The first two blank-separated words decide: "ascii" as the second word
// means text data whatever the first; otherwise "format" and a binary kind.
FormatKind format_kind(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (words.size() < 2) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    if (words.size() < 2) {
        return FormatKind::other;
    }
    if (words[1] == "ascii") {
        return FormatKind::ascii;
    }
    if (words[0] == "format" && words[1] == "binary_big_endian") {
        return FormatKind::big;
    }
    if (words[0] == "format" && words[1] == "binary_little_endian") {
        return FormatKind::little;
    }
    return FormatKind::other;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

HeaderModel model_header(std::span<const std::uint8_t> input) {
    HeaderModel model;
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    // Copies a piece of input to the end of the header and the file.
    const auto copy = [&](std::string_view piece) {
        model.file.write(model.header.size(), bytes_of(piece));
        model.header.insert(model.header.end(), piece.begin(), piece.end());
    };
    if (text.empty()) {
        model.end = HeaderEnd::empty_input;
        return model;
    }
    std::size_t line_start = 0;
    for (int line_no = 1;; ++line_no) {
        const std::size_t feed = text.find('\n', line_start);
        if (feed == std::string_view::npos) {
            copy(text.substr(line_start));
            model.input_bytes = text.size();
            model.end = HeaderEnd::no_end_header;
            return model;
        }
        const std::string_view line_with_feed = text.substr(line_start, feed + 1 - line_start);
        const std::string_view line =
            without_outer_blanks(line_with_feed.substr(0, line_with_feed.size() - 1));
        const std::size_t format_line_at = model.header.size();
        copy(line_with_feed);
        model.input_bytes = feed + 1;
        line_start = feed + 1;

        if (line == "end_header") {
            model.end = HeaderEnd::accepted;
            return model;
        }
        if (line_no == 1 && line != "ply") {
            model.end = HeaderEnd::not_ply;
            return model;
        }
        if (line_no == 2) {
            const FormatKind kind = format_kind(line);
            if (kind == FormatKind::ascii) {
                model.end = HeaderEnd::ascii_format;
                return model;
            }
            if (kind == FormatKind::other) {
                model.end = HeaderEnd::not_binary_format;
                return model;
            }
            // The line went out as it came; the new one is written over it.
            const std::string_view new_line =
                kind == FormatKind::big ? little_endian_line : big_endian_line;
            model.header.resize(format_line_at);
            copy(new_line);
        }
    }
}

}  // namespace plyswap::fuzz
