/*
 * Reads the values of a text body, one record to a line, straight from the input's buffer. For
 * each record, begin_record() makes sure that the line holds something, value() takes one number
 * at a time, and end_record() demands the line's end. Blanks are skipped before each step, and the
 * byte that ends a value is left for the next one. The line number advances only as line ends are
 * taken. A fault in the text is stored with its place and ends the walk as stopped; so does a read
 * failure, but without a stored fault.
 */
#include "conversion/text_values.h"

#include "conversion/record_layout.h"

namespace plyswap::conversion {

namespace {

constexpr std::uint8_t line_feed = '\n';
constexpr std::uint8_t carriage_return = '\r';

bool is_blank(std::uint8_t byte) {
    return byte == ' ' || byte == '\t';
}

bool is_line_end(std::uint8_t byte) {
    return byte == line_feed || byte == carriage_return;
}

}  // namespace

// Gives the next byte that is not a blank without consuming it, so callers may then look at it as
// the first buffered byte. None means the input ended or failed; ended() tells which.
std::optional<std::uint8_t> TextValues::skip_blanks() {
    for (;;) {
        if (input_.size() == 0 && !input_.fill()) {
            return std::nullopt;
        }
        const auto bytes = input_.bytes();
        std::size_t i = 0;
        while (i < bytes.size() && is_blank(bytes[i])) {
            ++i;
        }
        input_.consume(i);
        if (i < bytes.size()) {
            return bytes[i];
        }
    }
}

// The caller must already stand at a line end. A carriage return and the line feed after it count
// as one line, unless cr_lines_ is set, when each counts alone: two such pairs in a row are 2
// lines without it and 4 with it.
void TextValues::take_line_end() {
    const bool cr = input_.bytes()[0] == carriage_return;
    input_.consume(1);
    // The line feed may not be buffered yet, so it is asked for before it is looked at.
    if (cr && !cr_lines_ && input_.ensure(1) && input_.bytes()[0] == line_feed) {
        input_.consume(1);
    }
    ++line_;
}

void TextValues::skip_line() {
    for (;;) {
        if (input_.size() == 0 && !input_.fill()) {
            return;
        }
        const auto bytes = input_.bytes();
        std::size_t i = 0;
        while (i < bytes.size() && !is_line_end(bytes[i])) {
            ++i;
        }
        input_.consume(i);
        if (i < bytes.size()) {
            take_line_end();
            return;
        }
    }
}

WalkEnd TextValues::ended() {
    return input_.failure() ? WalkEnd::stopped : WalkEnd::input_ended;
}

// Nothing is consumed here, since the text may be a view into the input's buffer. The stored
// length is that of the text handed in, so for a value that is too long it is the length of the
// part shown.
WalkEnd TextValues::stop(ValueFault::Kind kind, const WalkPlace& place, ValueType type,
                         std::string_view text) {
    ValueFault fault;
    fault.kind = kind;
    fault.line = line_;
    fault.element = std::string(place.layout->name_of(*place.element));
    fault.record = place.record;
    if (place.field != nullptr) {
        fault.property = std::string(place.layout->name_of(*place.field));
    }
    fault.in_list = place.in_list;
    fault.item = place.item;
    fault.type = type;
    fault.text = shown_value(text);
    fault.length = text.size();
    fault_ = fault;
    return WalkEnd::stopped;
}

// Complete means a value is waiting on this line. Blank lines at the very end of the text count as
// the input's end; blank lines with more text after them are a fault.
WalkEnd TextValues::begin_record(const WalkPlace& place) {
    const auto next = skip_blanks();
    if (!next) {
        return ended();
    }
    if (!is_line_end(*next)) {
        return WalkEnd::complete;
    }
    // A blank line: the text has ended if nothing but blank lines follow.
    const std::uint64_t blank_line = line_;
    for (;;) {
        take_line_end();
        const auto after = skip_blanks();
        if (!after) {
            return ended();
        }
        if (!is_line_end(*after)) {
            // The fault is the first blank line's; reading stands at the next.
            const std::uint64_t next_line = line_;
            line_ = blank_line;
            stop(ValueFault::Kind::blank_line, place, ValueType::int32, "");
            line_ = next_line;
            return WalkEnd::stopped;
        }
    }
}

// Consumes the value only once it has been read as a number; on a fault the input still stands at
// the value's first byte.
WalkEnd TextValues::value(const WalkPlace& place, ValueType type, Number& number) {
    const auto next = skip_blanks();
    if (!next) {
        return ended();  // the text ends inside the record
    }
    if (is_line_end(*next)) {
        return stop(ValueFault::Kind::missing_value, place, type, "");
    }
    // The value's text runs to the next blank, line end or the input's end.
    std::size_t length = 0;
    // The length is kept across fills while the view is taken anew, as a fill may move the bytes.
    // If "12.5" arrives as "12" and ".5", the scan stops at 2, fills, and goes on from there to 4.
    for (;;) {
        const auto bytes = input_.bytes();
        while (length < bytes.size() && !is_blank(bytes[length]) && !is_line_end(bytes[length])) {
            ++length;
        }
        // Tested before each fill, so that an endless run of bytes without a blank cannot keep the
        // loop reading. A value of exactly longest_ bytes is still accepted.
        if (length > longest_) {
            const auto text = input_.bytes().first(longest_);
            return stop(ValueFault::Kind::too_long, place, type,
                        {reinterpret_cast<const char*>(text.data()), text.size()});
        }
        if (length < bytes.size() || !input_.fill()) {
            break;
        }
    }
    const std::string_view text(reinterpret_cast<const char*>(input_.bytes().data()), length);
    const TextProblem problem = read_number(text, type, number);
    if (problem != TextProblem::none) {
        return stop(problem == TextProblem::out_of_range ? ValueFault::Kind::out_of_range
                                                         : ValueFault::Kind::not_a_number,
                    place, type, text);
    }
    input_.consume(length);
    return WalkEnd::complete;
}

WalkEnd TextValues::end_record(const WalkPlace& place) {
    const auto next = skip_blanks();
    if (!next) {
        return input_.failure() ? WalkEnd::stopped
                                : WalkEnd::complete;  // a last line without its end
    }
    if (!is_line_end(*next)) {
        // The value's length is told up to the longest counted, as far as
        // the buffer holds it.
        const std::size_t most = std::min<std::size_t>(longest_counted + 1, input_.capacity());
        std::size_t length = 0;
        for (;;) {
            const auto bytes = input_.bytes();
            while (length < bytes.size() && length < most && !is_blank(bytes[length]) &&
                   !is_line_end(bytes[length])) {
                ++length;
            }
            if (length < bytes.size() || length >= most || !input_.ensure(length + 1)) {
                break;
            }
        }
        // An extra value has no declared type; int32 merely fills the argument.
        return stop(ValueFault::Kind::extra_value, place, ValueType::int32,
                    {reinterpret_cast<const char*>(input_.bytes().data()), length});
    }
    take_line_end();
    return WalkEnd::complete;
}

}  // namespace plyswap::conversion
