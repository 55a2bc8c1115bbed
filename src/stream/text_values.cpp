/*
 * Parses a text body value by value straight from the input window, one record to a line. A walk
 * calls begin_record, then value for each number, then end_record, and each call starts where the
 * last one left the front of the window. Line ends go through take_line_end, which keeps the line
 * count that faults report. A fault is stored by stop and leaves its text unconsumed, so skip_line
 * can pass the rest of that line and checking can go on.
 */
#include "stream/text_values.h"

#include "ply/record_layout.h"

namespace plyswap::stream {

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

// The byte returned is only peeked at and stays at the front of the window. An empty result means
// that no more bytes came, whether by the input's end or a failed read; ended tells the two apart.
std::optional<std::uint8_t> TextValues::skip_all_blanks() {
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

void TextValues::take_line_end() {
    const bool cr = input_.bytes()[0] == carriage_return;
    input_.consume(1);
    bool pair = false;
    if (cr && !cr_lines_ && input_.ensure(1) && input_.bytes()[0] == line_feed) {
        input_.consume(1);
        pair = true;
    }
    // Runs before the count goes up, so the number kept is that of the line this ending closes.
    if (watched_ && !other_line_end_) {
        const ply::LineEnding ending = pair ? ply::LineEnding::crlf
                                       : cr ? ply::LineEnding::cr
                                            : ply::LineEnding::lf;
        if (ending != *watched_) {
            other_line_end_ = OtherLineEnd{line_, ending};
        }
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

codec::WalkEnd TextValues::ended() {
    return input_.failure() ? codec::WalkEnd::stopped : codec::WalkEnd::input_ended;
}

codec::WalkEnd TextValues::stop(codec::ValueFault::Kind kind, const codec::WalkPlace& place,
                                ply::ValueType type, std::string_view text) {
    codec::ValueFault fault;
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
    fault.text = codec::shown_value(text);
    fault.length = text.size();
    fault_ = fault;
    return codec::WalkEnd::stopped;
}

codec::WalkEnd TextValues::begin_record(const codec::WalkPlace& place) {
    const auto next = skip_blanks();
    if (!next) {
        return ended();
    }
    // Only peeked at, so the first value call finds the same byte again.
    if (!is_line_end(*next)) {
        return codec::WalkEnd::complete;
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
            stop(codec::ValueFault::Kind::blank_line, place, ply::ValueType::int32, "");
            line_ = next_line;
            return codec::WalkEnd::stopped;
        }
    }
}

codec::WalkEnd TextValues::value(const codec::WalkPlace& place, ply::ValueType type,
                                 codec::Number& number) {
    const auto next = skip_blanks();
    if (!next) {
        return ended();  // the text ends inside the record
    }
    if (is_line_end(*next)) {
        return stop(codec::ValueFault::Kind::missing_value, place, type, "");
    }
    // Nearly every value is a sound number followed by a blank or a line
    // end in the buffer: read at once, without finding its end first.
    const auto held = input_.bytes();
    const std::size_t taken = codec::read_number_start(
        {reinterpret_cast<const char*>(held.data()), held.size()}, type, number);
    // A number that reaches the end of the held bytes may go on in the next read: "12" could be
    // the start of "1234". It is left to the slower path below.
    if (taken > 0 && taken < held.size() && taken <= longest_ &&
        (is_blank(held[taken]) || is_line_end(held[taken]))) {
        input_.consume(taken);
        return codec::WalkEnd::complete;
    }
    // The value's text runs to the next blank, line end or the input's end.
    std::size_t length = 0;
    for (;;) {
        const auto bytes = input_.bytes();
        while (length < bytes.size() && !is_blank(bytes[length]) && !is_line_end(bytes[length])) {
            ++length;
        }
        // longest_ is below the window's capacity, so an overlong value is caught before the
        // window is full and fill still has room. With a capacity of 64, the limit is 63 and the
        // 64th byte stops the walk.
        if (length > longest_) {
            const auto text = input_.bytes().first(longest_);
            return stop(codec::ValueFault::Kind::too_long, place, type,
                        {reinterpret_cast<const char*>(text.data()), text.size()});
        }
        if (length < bytes.size() || !input_.fill()) {
            break;
        }
    }
    const std::string_view text(reinterpret_cast<const char*>(input_.bytes().data()), length);
    const codec::TextProblem problem = codec::read_number(text, type, number);
    if (problem != codec::TextProblem::none) {
        return stop(problem == codec::TextProblem::out_of_range
                        ? codec::ValueFault::Kind::out_of_range
                        : codec::ValueFault::Kind::not_a_number,
                    place, type, text);
    }
    // Consumed only once the number is accepted.
    input_.consume(length);
    return codec::WalkEnd::complete;
}

codec::WalkEnd TextValues::end_record(const codec::WalkPlace& place) {
    const auto next = skip_blanks();
    if (!next) {
        return input_.failure() ? codec::WalkEnd::stopped
                                : codec::WalkEnd::complete;  // a last line without its end
    }
    if (!is_line_end(*next)) {
        // The value's length is told up to the longest counted, as far as
        // the buffer holds it.
        const std::size_t most =
            std::min<std::size_t>(codec::longest_counted + 1, input_.capacity());
        std::size_t length = 0;
        for (;;) {
            const auto bytes = input_.bytes();
            while (length < bytes.size() && length < most && !is_blank(bytes[length]) &&
                   !is_line_end(bytes[length])) {
                ++length;
            }
            // The test against most comes before ensure, so no more than the window's capacity is
            // asked for.
            if (length < bytes.size() || length >= most || !input_.ensure(length + 1)) {
                break;
            }
        }
        return stop(codec::ValueFault::Kind::extra_value, place, ply::ValueType::int32,
                    {reinterpret_cast<const char*>(input_.bytes().data()), length});
    }
    take_line_end();
    return codec::WalkEnd::complete;
}

}  // namespace plyswap::stream
