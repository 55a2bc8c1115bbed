#include "window_tool/header_copy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "values/counting_loop.h"
#include "window_tool/statement_lines.h"

namespace plyswap::window_tool {

namespace {

constexpr std::int32_t line_feed = 10;
constexpr std::string_view big_endian_format = "format binary_big_endian 1.0";
constexpr std::string_view little_endian_format = "format binary_little_endian 1.0";

class HeaderCopier {
public:
    HeaderCopier(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
                 const ConversionOptions& options)
        : state_(state),
          io_(io),
          runtime_(runtime),
          block_(options.block_transfers ? options.block_bytes : 0) {}

    // Copies the input bytes before `end` unchanged.
    void copy_to(double end) {
        // copy_block moves the positions itself when it returns true; otherwise one byte goes
        // through cell_1 here and a block is tried again on the next pass.
        while (state_.read_pos < end) {
            if (copy_block(end)) {
                continue;
            }
            io_.get(state_.read_pos, state_.cell_1);
            runtime_.after_statement(lines::copy_get_header_byte);
            state_.read_pos += 1;
            runtime_.after_statement(lines::advance_copy_read);
            io_.put(state_.write_pos, state_.cell_1);
            runtime_.after_statement(lines::put_header_byte);
            state_.write_pos += 1;
            runtime_.after_statement(lines::advance_header_write);
        }
    }

    // Writes the format line of the other byte order and its line feed in
    // place of line 2.
    void rewrite_format_line(bool input_is_big_endian) {
        const std::string_view text =
            input_is_big_endian ? little_endian_format : big_endian_format;
        const auto put_lines =
            input_is_big_endian
                ? std::array{lines::little_endian_character_loop,
                             lines::take_little_endian_character,
                             lines::put_little_endian_character,
                             lines::advance_little_endian_character,
                             lines::take_little_endian_line_feed,
                             lines::put_little_endian_line_feed,
                             lines::advance_little_endian_line_feed}
                : std::array{
                      lines::big_endian_character_loop,   lines::take_big_endian_character,
                      lines::put_big_endian_character,    lines::advance_big_endian_character,
                      lines::take_big_endian_line_feed,   lines::put_big_endian_line_feed,
                      lines::advance_big_endian_line_feed};
        // Unpacked by position, so both arrays must list their seven lines in this same order.
        const auto [loop, take, put, advance, take_feed, put_feed, advance_feed] = put_lines;

        state_.write_pos = state_.format_line_start;
        runtime_.after_statement(lines::rewind_to_format_line);
        // Counts from 1 to the text's length, 31 for the little-endian text and 28 for the
        // big-endian one, so the two possible lines differ by three bytes.
        values::CountingLoop<values::single> counter(1, text.size(), 1);
        while (counter.next_pass()) {
            runtime_.after_statement(loop);
            state_.cell_1.assign(values::substring(
                text, static_cast<std::int32_t>(values::round_to_integer(counter.variable())), 1));
            runtime_.after_statement(take);
            io_.put(state_.write_pos, state_.cell_1);
            runtime_.after_statement(put);
            state_.write_pos += 1;
            runtime_.after_statement(advance);
        }
        state_.cell_1.assign(values::char_from_code(line_feed, runtime_));
        runtime_.after_statement(take_feed);
        io_.put(state_.write_pos, state_.cell_1);
        runtime_.after_statement(put_feed);
        state_.write_pos += 1;
        runtime_.after_statement(advance_feed);
    }

private:
    // Copies as many bytes before `end` as one read and one write move;
    // false when it stepped aside.
    bool copy_block(double end) {
        if (block_.empty() || runtime_.flags().event_flag.load() != 0 ||
            state_.read_pos < resume_at_) {
            return false;
        }
        // Stops a block at end: with 64-byte blocks, read_pos 5 and end 205, the blocks take 64,
        // 64, 64 and 8 bytes.
        const auto wanted = static_cast<std::size_t>(
            std::min(end - state_.read_pos, static_cast<double>(block_.size())));
        const auto real = io_.peek_block(state_.read_pos, {block_.data(), wanted});
        if (!real) {
            // Keeps blocks off for the whole stretch that failed, so it is not tried again as a
            // block after each single byte.
            resume_at_ = state_.read_pos + static_cast<double>(wanted);
            return false;
        }
        if (*real == 0) {
            return false;
        }
        const std::span<const std::uint8_t> bytes(block_.data(), *real);
        if (!io_.put_block(state_.write_pos, bytes, state_.read_pos, bytes, *real)) {
            // The bytes of a failed transfer go one at a time, where the
            // failure is met and reported.
            resume_at_ = state_.read_pos + static_cast<double>(*real);
            return false;
        }
        // Positions move only after the block write succeeded, so a failed one leaves both
        // unchanged and the same bytes are read again singly.
        io_.consume_to(state_.read_pos + static_cast<double>(*real));
        state_.read_pos += static_cast<double>(*real);
        state_.write_pos += static_cast<double>(*real);
        // Leaves the last byte copied in cell_1, as the single-byte path does.
        state_.cell_1.set_byte(bytes.back());
        return true;
    }

    ConversionState& state_;
    ConversionIo& io_;
    runtime::Runtime& runtime_;
    std::vector<std::uint8_t> block_;
    double resume_at_ = 0;
};

}  // namespace

void header_copy(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
                 const HeaderScan& scan, const ConversionOptions& options) {
    HeaderCopier copier(state, io, runtime, options);
    state.read_pos = 1;
    state.write_pos = 1;
    if (scan.has_format_line) {
        copier.copy_to(state.format_line_start);
        copier.rewrite_format_line(scan.input_is_big_endian);
        state.read_pos = scan.format_line_end;
    }
    copier.copy_to(scan.body_start);
}

}  // namespace plyswap::window_tool
