#include "window_tool/header_scan.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ply/header_line.h"
#include "window_tool/statement_lines.h"

namespace plyswap::window_tool {

namespace {

constexpr std::uint8_t line_feed = 10;
constexpr double first_line = 1;
constexpr double format_line = 2;
constexpr double first_element_line = 4;

enum class FormatLine { big_endian, little_endian, ascii, not_binary };

// Line 2 by its words: "format", then "binary_big_endian" or
// "binary_little_endian", then anything. A second word "ascii" says the data
// is text, whatever the first.
FormatLine classify_format_line(const ply::HeaderLine& line) {
    if (line.word_count() < 2) {
        return FormatLine::not_binary;
    }
    // Tested before the first word, so a line beginning "comment ascii" also counts as text data.
    if (line.word_is(1, "ascii")) {
        return FormatLine::ascii;
    }
    if (!line.word_is(0, "format")) {
        return FormatLine::not_binary;
    }
    if (line.word_is(1, "binary_big_endian")) {
        return FormatLine::big_endian;
    }
    if (line.word_is(1, "binary_little_endian")) {
        return FormatLine::little_endian;
    }
    return FormatLine::not_binary;
}

class Scanner {
public:
    Scanner(ConversionState& state, runtime::Runtime& runtime) : state_(state), runtime_(runtime) {}

    // Takes one header byte just read; the scan's result once it has one.
    std::optional<HeaderResult> take(std::uint8_t byte) {
        if (byte != line_feed) {
            line_.take(static_cast<char>(byte));
            // Caps line_buf for an overlong line; the tests on the line use line_ instead.
            if (state_.line_buf.size() < ply::HeaderLine::kept_text_bytes) {
                state_.line_buf.push_back(static_cast<char>(byte));
            }
            runtime_.after_statement(lines::append_to_line);
            return std::nullopt;
        }
        return finish_line();
    }

    HeaderScan& scan() { return scan_; }

private:
    std::optional<HeaderResult> finish_line() {
        state_.line_buf = values::TextString(line_.kept_text());
        runtime_.after_statement(lines::trim_line);
        if (line_.text_is("end_header")) {
            runtime_.after_statement(lines::test_end_header);
            // read_pos already stands past the line feed, so this is the first byte after the
            // header.
            scan_.body_start = state_.read_pos;
            return HeaderResult::accepted;
        }
        if (state_.line_no == first_line) {
            if (!line_.text_is("ply")) {
                return HeaderResult::not_ply;
            }
            state_.format_line_start = state_.read_pos;
            runtime_.after_statement(lines::note_format_line_start);
        }
        if (state_.line_no == format_line) {
            const FormatLine format = classify_format_line(line_);
            runtime_.after_statement(lines::test_format_line);
            if (format == FormatLine::ascii) {
                return HeaderResult::ascii_format;
            }
            if (format == FormatLine::not_binary) {
                return HeaderResult::not_binary_format;
            }
            scan_.has_format_line = true;
            scan_.format_line_end = state_.read_pos;
            scan_.input_is_big_endian = format == FormatLine::big_endian;
        }
        if (state_.line_no > format_line) {
            scan_.layout.take_line(line_, runtime_);
            runtime_.after_statement(lines::take_layout_line);
        }
        if (state_.line_no >= first_element_line) {
            take_fixed_counts();
        }
        line_.reset();
        state_.line_buf.clear();
        runtime_.after_statement(lines::clear_line);
        state_.line_no += 1;
        runtime_.after_statement(lines::advance_line_number);
        return std::nullopt;
    }

    // The counts an element line gives in its fixed columns.
    void take_fixed_counts() {
        // Where several lines match, the last one's count stands.
        if (line_.fixed_vertex()) {
            state_.vertex_count = ply::kept_vertex_count(line_.fixed_vertex_count(runtime_));
            runtime_.after_statement(lines::take_vertex_count);
        }
        if (line_.fixed_face()) {
            state_.face_count = values::round_to_integer(line_.fixed_face_count(runtime_));
            runtime_.after_statement(lines::take_face_count);
        }
    }

    ConversionState& state_;
    runtime::Runtime& runtime_;
    ply::HeaderLine line_;
    HeaderScan scan_;
};

}  // namespace

HeaderScan header_scan(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
                       const ConversionOptions& options) {
    Scanner scanner(state, runtime);
    std::vector<std::uint8_t> block(options.block_transfers ? options.block_bytes : 0);
    double resume_blocks_at = 0;
    // Moves the scan out of the scanner, so nothing may use the scanner afterwards.
    const auto finish = [&](HeaderResult result) {
        scanner.scan().result = result;
        return std::move(scanner.scan());
    };
    for (;;) {
        // While nothing else needs attention the header is read in blocks and
        // looked at byte by byte in memory, exactly as one read at a time.
        if (!block.empty() && runtime.flags().event_flag.load() == 0 &&
            state.read_pos >= resume_blocks_at) {
            const auto real = io.peek_block(state.read_pos, block);
            if (!real) {
                // The bytes of a failed read go one at a time, where the
                // failure is met and reported.
                resume_blocks_at = state.read_pos + static_cast<double>(block.size());
            } else if (*real > 0) {
                std::optional<HeaderResult> result;
                std::size_t taken = 0;
                // Stops right after the byte that gave a result, since the block may reach into
                // the body. With a 300-byte header in a 4096-byte block, read_pos becomes 301 and
                // the other 3796 bytes are not consumed.
                while (!result && taken < *real) {
                    const std::uint8_t byte = block[taken++];
                    state.read_pos += 1;
                    state.cell_1.set_byte(byte);
                    state.byte_code = byte;
                    result = scanner.take(byte);
                }
                io.consume_to(state.read_pos);
                if (result) {
                    return finish(*result);
                }
                continue;
            }
        }
        // Also reached when the block read found no bytes, so that the end of the input is noticed
        // by a single read.
        io.get(state.read_pos, state.cell_1);
        runtime.after_statement(lines::get_header_byte);
        // Checked before read_pos advances, so position 1 here means that no byte was read. A last
        // line "end_header" without a line feed also ends here, because only a feed closes a line.
        if (io.past_end()) {
            // The input ended before "end_header".
            return finish(state.read_pos == 1 ? HeaderResult::empty_input
                                              : HeaderResult::no_end_header);
        }
        state.read_pos += 1;
        runtime.after_statement(lines::advance_header_read);
        state.byte_code = static_cast<values::single>(values::char_code(state.cell_1));
        runtime.after_statement(lines::take_byte_code);
        if (const auto result = scanner.take(state.cell_1.byte())) {
            return finish(*result);
        }
    }
}

}  // namespace plyswap::window_tool
