#include "support/header_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "support/number_reading.h"

namespace plyswap::fuzz {

namespace {

constexpr std::string_view little_endian_line = "format binary_little_endian 1.0\n";
constexpr std::string_view big_endian_line = "format binary_big_endian 1.0\n";

enum class FormatKind { big, little, ascii, other };

// Takes off spaces only. A tab or carriage return stays part of the line, so "ply" followed by a
// carriage return is not "ply" and ends as not_ply.
std::string_view without_outer_blanks(std::string_view line) {
    while (!line.empty() && line.front() == ' ') {
        line.remove_prefix(1);
    }
    while (!line.empty() && line.back() == ' ') {
        line.remove_suffix(1);
    }
    return line;
}

// The text from 0-based `at` on; empty past its end.
std::string_view from(std::string_view text, std::size_t at) {
    // substr throws for a position past the end. "element vertex" is 14 bytes long, so its count
    // would start at offset 15, beyond the text; the empty text given instead reads as 0.
    return at < text.size() ? text.substr(at) : std::string_view();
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
        // For a word that runs to the end of the line find gives npos; min turns that into the
        // line's size, and the next search then finds nothing.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    if (words.size() < 2) {
        return FormatKind::other;
    }
    // Words after the second are not looked at, so the version number has no say in the kind.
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

void append(Bytes& bytes, std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// An element line read by its columns: "element" in columns 1 to 7, then
// "vertex" in 9 to 14 with the count from 16 on, or "face" in 9 to 12 with
// the count from 14 on; only a text of 14 bytes or more.
void take_fixed_columns(std::string_view text, HeaderModel& model) {
    // Columns count from 1 and offsets from 0. The shortest face line with a count, "element face
    // 5", is just 14 bytes, and the length test also keeps the substr calls below in range. A
    // second blank before "face" moves it to offset 9, and the line then sets no count.
    if (text.size() < 14 || text.substr(0, 7) != "element") {
        return;
    }
    bool overlong = false;
    if (text.substr(8, 6) == "vertex") {
        model.vertex_count = held_vertex_count(read_count_text(from(text, 15), overlong));
    } else if (text.substr(8, 4) == "face") {
        model.face_count = rounded_face_count(read_count_text(from(text, 13), overlong));
    }
    // The count itself has already been replaced by 0 at this point.
    if (overlong) {
        ++model.overlong_fixed_counts;
    }
}

}  // namespace

long double read_count_text(std::string_view text, bool& overlong) {
    const NumberReading reading = read_number(text);
    overlong = reading.too_many_digits;
    return reading.too_many_digits ? 0 : reading.value;
}

double held_vertex_count(long double value) {
    const auto wide = static_cast<double>(value);
    // The single is made from the long double, not from wide, so the value is rounded only once on
    // its way there. 16777217, which a single cannot hold, stays a double.
    return std::fabs(wide) <= 16777216.0 ? static_cast<double>(static_cast<float>(value)) : wide;
}

std::int64_t rounded_face_count(long double value) {
    long double whole = std::floor(value);
    const long double fraction = value - whole;
    // floor leaves a fraction from 0 up to 1 for negative values too, so one test serves both
    // signs: 2.5 stays 2, 3.5 becomes 4, and -2.5 has the floor -3, which is odd, and becomes -2.
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)) {
        whole += 1;
    }
    // Written as a negation so that a NaN fails it as well. 2^63 itself is excluded because the
    // largest 64-bit value is one less, and converting a value out of range is undefined.
    if (!(whole >= -0x1p63L && whole < 0x1p63L)) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(whole);
}

HeaderModel model_header(std::span<const std::uint8_t> input) {
    HeaderModel model;
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    if (text.empty()) {
        model.end = HeaderEnd::empty_input;
        return model;
    }
    std::size_t line_start = 0;
    for (std::size_t line_no = 1;; ++line_no) {
        model.last_line = line_no;
        const std::size_t feed = text.find('\n', line_start);
        // A last line without a line feed is never complete, so even "end_header" at the very end
        // of the input does not accept the header.
        if (feed == std::string_view::npos) {
            model.input_bytes = text.size();
            model.end = HeaderEnd::no_end_header;
            return model;
        }
        const std::string_view line_with_feed = text.substr(line_start, feed + 1 - line_start);
        const std::string_view line =
            without_outer_blanks(line_with_feed.substr(0, line_with_feed.size() - 1));
        model.input_bytes = feed + 1;
        line_start = feed + 1;

        // Tested before the line number is looked at: an input whose first line is "end_header" is
        // accepted, with that line as the whole header.
        if (line == "end_header") {
            append(model.header, line_with_feed);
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
            model.big_endian = kind == FormatKind::big;
            // The fixed text replaces the whole line, so blanks around the input's format line are
            // not carried over, while other lines are appended as they came.
            append(model.header, model.big_endian ? little_endian_line : big_endian_line);
            continue;
        }
        append(model.header, line_with_feed);
        if (line_no >= 3) {
            model.layout_lines.emplace_back(line);
        }
        if (line_no >= 4) {
            take_fixed_columns(line, model);
        }
    }
}

}  // namespace plyswap::fuzz
