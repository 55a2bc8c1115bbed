// The values of a text body read one after another: each record one line,
// its values separated by spaces or tabs (any number of them before,
// between and after), lines ending in LF, CR LF or a lone CR (after a
// header of lone CRs, each CR and each LF ends a line of its own), the last
// perhaps with no line end at all. A value is read by its type's rules; a
// value that is none, a line with fewer or more values than its record, and
// a blank line where a record was due each stop the walk with the fault.
// Memory stays the input buffer's, however long a line is.
#pragma once

#include <algorithm>
#include <optional>

#include "codec/record_walk.h"
#include "codec/value_fault.h"
#include "ply/header_reader.h"
#include "stream/input_window.h"

namespace plyswap::stream {

class TextValues {
public:
    // The most characters a value may have: more than any number needs.
    static constexpr std::size_t longest_value = 256;

    // `first_line` is the number of the body's first line; `cr_lines` when
    // the header's lines end in lone CRs.
    TextValues(InputWindow& input, std::uint64_t first_line, bool cr_lines)
        : input_(input),
          line_(first_line),
          longest_(std::min(longest_value, input.capacity() - 1)),
          cr_lines_(cr_lines) {}

    codec::WalkEnd begin_record(const codec::WalkPlace& place);
    codec::WalkEnd value(const codec::WalkPlace& place, ply::ValueType type, codec::Number& number);
    codec::WalkEnd end_record(const codec::WalkPlace& place);

    // Passes the rest of the current line and its line end: where checking
    // goes on after a fault.
    void skip_line();

    // Why the walk stopped, when a value was at fault.
    const std::optional<codec::ValueFault>& fault() const { return fault_; }
    std::uint64_t line() const { return line_; }

    // From now on, each line end taken is held against the header's: the
    // first line that ends otherwise (a reader that splits the body at the
    // header's line end reads it wrongly) is kept, with how it ends.
    void watch_line_ends(ply::LineEnding header) { watched_ = header; }
    struct OtherLineEnd {
        std::uint64_t line = 0;
        ply::LineEnding ending = ply::LineEnding::lf;
    };
    const std::optional<OtherLineEnd>& other_line_end() const { return other_line_end_; }

private:
    // Skips spaces and tabs; the byte after them, or none at the input's end.
    // Inline for what nearly always stands before a value: one space, or
    // none.
    std::optional<std::uint8_t> skip_blanks() {
        const auto bytes = input_.bytes();
        if (bytes.size() > 1 && bytes[0] == ' ' && bytes[1] != ' ' && bytes[1] != '\t') {
            input_.consume(1);
            return bytes[1];
        }
        if (!bytes.empty() && bytes[0] != ' ' && bytes[0] != '\t') {
            return bytes[0];
        }
        return skip_all_blanks();
    }
    std::optional<std::uint8_t> skip_all_blanks();
    // Takes the line end at the front of the buffer (LF, CR LF or CR).
    void take_line_end();
    codec::WalkEnd stop(codec::ValueFault::Kind kind, const codec::WalkPlace& place,
                        ply::ValueType type, std::string_view text);
    codec::WalkEnd ended();

    InputWindow& input_;
    std::uint64_t line_;
    std::size_t longest_;  // what the buffer can hold of one value
    bool cr_lines_;
    std::optional<codec::ValueFault> fault_;
    std::optional<ply::LineEnding> watched_;
    std::optional<OtherLineEnd> other_line_end_;
};

}  // namespace plyswap::stream
