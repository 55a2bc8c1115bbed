#include "conversion/header_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "conversion/header_words.h"
#include "conversion/statement_lines.h"
#include "values/counting_loop.h"
#include "values/to_number.h"

namespace plyswap::conversion {

namespace {

constexpr std::int32_t line_feed = 10;
constexpr double first_line = 1;
constexpr double format_line = 2;
// Element lines count from line 4 on and must be longer than "element face ".
constexpr double first_element_line = 4;
constexpr std::size_t element_line_min_length = 14;

constexpr std::string_view big_endian_format = "format binary_big_endian 1.0";
constexpr std::string_view little_endian_format = "format binary_little_endian 1.0";

// Up to this count a vertex count is rounded to a single as it always was.
constexpr double single_exact_count = 16777216.0;

std::int32_t text_length(std::string_view text) {
    return static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
}

// Writes the new format line and its line feed from the start of line 2.
void rewrite_format_line(ConversionState& state, ConversionIo& io, files::Runtime& runtime,
                         bool input_is_big_endian) {
    const std::string_view text = input_is_big_endian ? little_endian_format : big_endian_format;
    const auto put_lines =
        input_is_big_endian
            ? std::array{lines::little_endian_character_loop,
                         lines::take_little_endian_character,
                         lines::put_little_endian_character,
                         lines::advance_little_endian_character,
                         lines::take_little_endian_line_feed,
                         lines::put_little_endian_line_feed,
                         lines::advance_little_endian_line_feed}
            : std::array{lines::big_endian_character_loop,   lines::take_big_endian_character,
                         lines::put_big_endian_character,    lines::advance_big_endian_character,
                         lines::take_big_endian_line_feed,   lines::put_big_endian_line_feed,
                         lines::advance_big_endian_line_feed};
    const auto [loop, take, put, advance, take_feed, put_feed, advance_feed] = put_lines;

    state.write_pos = state.format_line_start;
    runtime.after_statement(lines::rewind_to_format_line);
    values::CountingLoop<values::single> counter(1, text.size(), 1);
    while (counter.next_pass()) {
        runtime.after_statement(loop);
        state.cell_1.assign(values::substring(
            text, static_cast<std::int32_t>(values::round_to_integer(counter.variable())), 1));
        runtime.after_statement(take);
        io.put(state.write_pos, state.cell_1);
        runtime.after_statement(put);
        state.write_pos += 1;
        runtime.after_statement(advance);
    }
    state.cell_1.assign(values::char_from_code(line_feed, runtime));
    runtime.after_statement(take_feed);
    io.put(state.write_pos, state.cell_1);
    runtime.after_statement(put_feed);
    state.write_pos += 1;
    runtime.after_statement(advance_feed);
}

// Takes the counts from an element line with its fixed columns: one blank
// after "element" and one after the element's name.
void take_counts(ConversionState& state, files::Runtime& runtime) {
    const std::string_view line = state.line_buf;
    const std::int32_t length = text_length(line);
    if (values::text_equal(values::substring(line, 9, 6), "vertex")) {
        const values::extended count =
            values::to_number(values::substring(line, 16, length - 15), runtime);
        const double wide = values::store_double(count);
        state.vertex_count = std::fabs(wide) <= single_exact_count
                                 ? static_cast<double>(values::store_single(count))
                                 : wide;
        runtime.after_statement(lines::take_vertex_count);
    }
    if (values::text_equal(values::substring(line, 9, 4), "face")) {
        state.face_count = values::round_to_integer(
            values::to_number(values::substring(line, 14, length - 13), runtime));
        runtime.after_statement(lines::take_face_count);
    }
}

// Looks at a line just completed in line_buf; gives the pass's result when
// the header ends or is refused there.
std::optional<HeaderResult> finish_line(ConversionState& state, ConversionIo& io,
                                        files::Runtime& runtime) {
    state.line_buf = values::trim_left(values::trim_right(state.line_buf));
    runtime.after_statement(lines::trim_line);
    if (values::text_equal(state.line_buf, "end_header")) {
        runtime.after_statement(lines::test_end_header);
        return HeaderResult::accepted;
    }
    if (state.line_no == first_line) {
        if (!values::text_equal(state.line_buf, "ply")) {
            return HeaderResult::not_ply;
        }
        state.format_line_start = state.write_pos;
        runtime.after_statement(lines::note_format_line_start);
    }
    if (state.line_no == format_line) {
        const FormatLine format = classify_format_line(state.line_buf);
        runtime.after_statement(lines::test_format_line);
        if (format == FormatLine::ascii) {
            return HeaderResult::ascii_format;
        }
        if (format == FormatLine::not_binary) {
            return HeaderResult::not_binary_format;
        }
        rewrite_format_line(state, io, runtime, format == FormatLine::big_endian);
    }
    if (state.line_no > format_line) {
        state.layout.take_line(state.line_buf);
        runtime.after_statement(lines::take_layout_line);
    }
    if (state.line_buf.size() >= element_line_min_length && state.line_no >= first_element_line &&
        values::text_equal(values::substring(state.line_buf, 1, 7), "element")) {
        take_counts(state, runtime);
    }
    state.line_buf.clear();
    runtime.after_statement(lines::clear_line);
    state.line_no += 1;
    runtime.after_statement(lines::advance_line_number);
    return std::nullopt;
}

// Whether `head` followed by `tail`, trimmed of blanks, is "end_header";
// without joining them, as `head` may be a long line.
bool ends_header(std::string_view head, std::string_view tail) {
    const std::size_t size = head.size() + tail.size();
    const auto at = [&](std::size_t i) {
        return i < head.size() ? head[i] : tail[i - head.size()];
    };
    std::size_t first = 0;
    while (first < size && at(first) == ' ') {
        ++first;
    }
    std::size_t last = size;
    while (last > first && at(last - 1) == ' ') {
        --last;
    }
    constexpr std::string_view end_header = "end_header";
    if (last - first != end_header.size()) {
        return false;
    }
    for (std::size_t i = 0; i < end_header.size(); ++i) {
        if (at(first + i) != end_header[i]) {
            return false;
        }
    }
    return true;
}

struct BlockOutcome {
    bool progressed = false;
    std::optional<HeaderResult> result;
};

// The header in blocks: the bytes up to the "end_header" line's line feed
// (up to the end of line 1 or 2 while in those) are copied unchanged with one
// read and one write, then looked at line by line exactly as one byte at a
// time would.
// After a failed transfer the bytes it covered go one at a time, where the
// failure is met and reported, before blocks are tried again (`resume_at`).
BlockOutcome header_block(ConversionState& state, ConversionIo& io, files::Runtime& runtime,
                          std::vector<std::uint8_t>& input, double& resume_at) {
    if (runtime.flags().event_flag.load() != 0 || state.read_pos < resume_at) {
        return {};
    }
    const auto real = io.peek_block(state.read_pos, input);
    if (!real) {
        resume_at = state.read_pos + static_cast<double>(input.size());
        return {};
    }
    if (*real == 0) {
        return {};
    }
    const std::string_view bytes(reinterpret_cast<const char*>(input.data()), *real);
    std::size_t cut = bytes.size();
    if (state.line_no <= format_line) {
        // Lines 1 and 2 end a block: a first line that is not "ply" ends the
        // header there, and the format line is written again once complete.
        if (const std::size_t feed = bytes.find('\n'); feed != std::string_view::npos) {
            cut = feed + 1;
        }
    } else {
        std::size_t line_start = 0;
        for (std::size_t at = bytes.find('\n'); at != std::string_view::npos;
             at = bytes.find('\n', at + 1)) {
            const std::string_view head = line_start == 0 ? std::string_view(state.line_buf) : "";
            if (ends_header(head, bytes.substr(line_start, at - line_start))) {
                cut = at + 1;
                break;
            }
            line_start = at + 1;
        }
    }
    const std::span<const std::uint8_t> copied(input.data(), cut);
    if (!io.put_block(state.write_pos, copied, state.read_pos, {input.data(), *real}, cut)) {
        resume_at = state.read_pos + static_cast<double>(cut);
        return {};
    }
    io.consume_to(state.read_pos + static_cast<double>(cut));
    for (const std::uint8_t byte : copied) {
        state.read_pos += 1;
        state.write_pos += 1;
        state.cell_1.set_byte(byte);
        state.byte_code = byte;
        if (byte != line_feed) {
            state.line_buf.push_back(static_cast<char>(byte));
        } else if (const auto result = finish_line(state, io, runtime)) {
            return {true, result};
        }
    }
    return {true, std::nullopt};
}

}  // namespace

HeaderResult header_pass(ConversionState& state, ConversionIo& io, files::Runtime& runtime,
                         const ConversionOptions& options) {
    const bool block_transfers = options.block_transfers;
    std::vector<std::uint8_t> block(block_transfers ? options.block_bytes : 0);
    double resume_blocks_at = 0;
    for (;;) {
        // While nothing else needs attention the header goes in blocks;
        // whatever they step aside at, byte by byte.
        if (block_transfers) {
            const BlockOutcome outcome = header_block(state, io, runtime, block, resume_blocks_at);
            if (outcome.result) {
                return *outcome.result;
            }
            if (outcome.progressed) {
                continue;
            }
        }
        io.get(state.read_pos, state.cell_1);
        runtime.after_statement(lines::get_header_byte);
        if (io.past_end()) {
            // The input ended before "end_header": nothing more to copy.
            return state.read_pos == 1 ? HeaderResult::empty_input : HeaderResult::no_end_header;
        }
        state.read_pos += 1;
        runtime.after_statement(lines::advance_header_read);
        io.put(state.write_pos, state.cell_1);
        runtime.after_statement(lines::put_header_byte);
        state.write_pos += 1;
        runtime.after_statement(lines::advance_header_write);

        state.byte_code = static_cast<values::single>(values::char_code(state.cell_1));
        runtime.after_statement(lines::take_byte_code);
        if (state.byte_code != line_feed) {
            state.line_buf.push_back(static_cast<char>(state.cell_1.byte()));
            runtime.after_statement(lines::append_to_line);
            continue;
        }
        if (const auto result = finish_line(state, io, runtime)) {
            return *result;
        }
    }
}

}  // namespace plyswap::conversion
