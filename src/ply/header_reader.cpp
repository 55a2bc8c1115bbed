#include "ply/header_reader.h"

#include <algorithm>

#include "ply/messages.h"
#include "ply/stream_messages.h"
#include "values/shown_bytes.h"

namespace plyswap::ply {

namespace {

constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t blank = ' ';
// Names remembered to find duplicates; a header with more is not checked further.
constexpr std::size_t most_names = 10000;
// Past 2^53 a double no longer counts in steps of one.
constexpr std::uint64_t largest_count = std::uint64_t{1} << 53;

bool is_keyword(const HeaderLine& line, std::string_view word) {
    return line.word_is(0, word);
}

// Bytes that move a terminal or end a line elsewhere: below 0x20 but the
// tab, and DEL.
bool is_control_byte(std::uint8_t byte) {
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
}

static_assert(HeaderReader::stream_line_bytes == 1048576,
              "the messages of a line too long name its bound");

}  // namespace

std::string_view encoding_word(Encoding encoding) {
    switch (encoding) {
        case Encoding::ascii:
            return "ascii";
        case Encoding::binary_big_endian:
            return "binary_big_endian";
        case Encoding::binary_little_endian:
            break;
    }
    return "binary_little_endian";
}

std::string_view refusal_reason(HeaderVerdict verdict) {
    switch (verdict) {
        case HeaderVerdict::empty_input:
            return messages::input_empty;
        case HeaderVerdict::not_ply:
            return messages::first_line_not_ply;
        case HeaderVerdict::no_end_header:
            return messages::no_end_header;
        case HeaderVerdict::no_format_line:
            return stream_messages::no_format_line;
        case HeaderVerdict::unknown_format:
            return stream_messages::unknown_format;
        case HeaderVerdict::layout_before_format:
            return stream_messages::layout_before_format;
        case HeaderVerdict::unreadable_count:
            return stream_messages::unreadable_count;
        case HeaderVerdict::line_too_long:
            return stream_messages::line_too_long_for_stream;
        case HeaderVerdict::reading:
        case HeaderVerdict::accepted:
            break;
    }
    return {};
}

std::size_t HeaderReader::take(std::span<const std::uint8_t> bytes) {
    std::size_t used = 0;
    while (used < bytes.size() && !done()) {
        const std::uint8_t byte = bytes[used++];
        const std::uint64_t at = offset_++;
        any_byte_ = true;
        if (pending_cr_) {
            pending_cr_ = false;
            if (byte == line_feed) {
                end_line(LineEnding::crlf, at + 1);
                continue;
            }
            if (!ending_known_) {
                // The first line ends in a lone CR: so do all the others.
                cr_lines_ = true;
                end_line(LineEnding::cr, at);
                if (done()) {
                    // The byte after the header's last CR is the body's.
                    --used;
                    --offset_;
                    break;
                }
            } else {
                take_line_byte(carriage_return, at - 1);
                if (done()) {
                    // The CR was the byte too many: this one is not taken.
                    --used;
                    --offset_;
                    break;
                }
            }
        }
        if ((byte == carriage_return || byte == line_feed) && !ending_known_ &&
            first_line_letters_ < 3) {
            // Either way the first line ends here, and it is not "ply".
            header_.verdict = HeaderVerdict::not_ply;
            header_.lines = 1;
            break;
        }
        if (byte == carriage_return) {
            if (cr_lines_) {
                end_line(LineEnding::cr, at + 1);
            } else {
                pending_cr_ = true;  // CR LF, or a CR inside the line
            }
            continue;
        }
        if (byte == line_feed && !cr_lines_) {
            end_line(LineEnding::lf, at + 1);
            continue;
        }
        take_line_byte(byte, at);
    }
    return used;
}

void HeaderReader::take_end_of_input() {
    if (done()) {
        return;
    }
    if (pending_cr_ && !ending_known_) {
        pending_cr_ = false;
        cr_lines_ = true;
        end_line(LineEnding::cr, offset_);
        if (done()) {
            return;
        }
    }
    // A CR still pending in a header of LF or CR LF lines is a byte of the
    // line, which then is no end_header.
    if (ending_known_ && !pending_cr_ && line_.text_is("end_header")) {
        finish_line(offset_);
        header_.end_header_unterminated = header_.verdict == HeaderVerdict::accepted;
        if (done()) {
            return;
        }
    }
    header_.verdict = any_byte_ ? HeaderVerdict::no_end_header : HeaderVerdict::empty_input;
}

bool HeaderReader::first_line_goes_on(std::uint8_t byte) {
    static constexpr std::string_view word = "ply";
    if (byte == blank) {
        // Blanks before the word or after it, as a line's text is trimmed.
        return first_line_letters_ == 0 || first_line_letters_ == word.size();
    }
    if (first_line_letters_ < word.size() &&
        byte == static_cast<std::uint8_t>(word[first_line_letters_])) {
        ++first_line_letters_;
        return true;
    }
    return false;
}

void HeaderReader::take_line_byte(std::uint8_t byte, std::uint64_t at) {
    ++line_bytes_;
    if (longest_line_ != 0 && line_bytes_ > longest_line_) {
        header_.verdict = HeaderVerdict::line_too_long;
        header_.lines = line_number_;
        return;
    }
    if (!ending_known_ && !first_line_goes_on(byte)) {
        header_.verdict = HeaderVerdict::not_ply;
        header_.lines = 1;
        return;
    }
    if (control_byte_ < 0 && is_control_byte(byte)) {
        control_byte_ = byte;
    }
    if (line_bytes_ == leading_blanks_ + 1 && byte == blank) {
        ++leading_blanks_;
    }
    line_.take(static_cast<char>(byte));
    if (raw_.size() < kept_comment_bytes) {
        raw_.push_back(static_cast<char>(byte));
    }
    // Where the second word lies, for a format line to have its encoding
    // word replaced.
    if (byte == blank) {
        if (in_word_ && word_ == 2) {
            second_word_end_ = at;
        }
        in_word_ = false;
        return;
    }
    if (!in_word_) {
        in_word_ = true;
        ++word_;
        if (word_ == 2) {
            second_word_begin_ = at;
        }
    }
    if (word_ == 2) {
        second_word_end_ = at + 1;
    }
    if (word_ == 3) {
        if (byte < '0' || byte > '9') {
            third_word_digits_ = false;
        } else if (third_word_value_ <= largest_count) {
            third_word_value_ = third_word_value_ * 10 + (byte - '0');
        }
    }
}

void HeaderReader::end_line(LineEnding ending, std::uint64_t next) {
    ending_known_ = true;
    ending_seen_[static_cast<int>(ending)] = true;
    header_.mixed_endings =
        (ending_seen_[0] ? 1 : 0) + (ending_seen_[1] ? 1 : 0) + (ending_seen_[2] ? 1 : 0) > 1;
    header_.ending = ending;
    finish_line(next);
    line_.reset();
    raw_.clear();
    line_bytes_ = 0;
    leading_blanks_ = 0;
    control_byte_ = -1;
    word_ = 0;
    in_word_ = false;
    third_word_digits_ = true;
    third_word_value_ = 0;
    ++line_number_;
}

void HeaderReader::finish_line(std::uint64_t next) {
    header_.lines = line_number_;
    if (line_number_ == 1) {
        if (!line_.text_is("ply")) {
            header_.verdict = HeaderVerdict::not_ply;
        }
        return;
    }
    if (line_.text_is("end_header")) {
        header_.verdict = format_found_ ? HeaderVerdict::accepted : HeaderVerdict::no_format_line;
        header_.length = next;
        // The names seen are the body's memory now.
        std::unordered_set<std::string>().swap(element_names_);
        std::unordered_set<std::string>().swap(property_names_);
        return;
    }
    if (control_byte_ >= 0) {
        const char byte = static_cast<char>(control_byte_);
        note(HeaderNote::Kind::control_byte, values::escaped_bytes({&byte, 1}));
    }
    if (!format_found_) {
        if (is_keyword(line_, "format")) {
            take_format_line();
        } else {
            take_line_before_format();
        }
        return;
    }
    take_layout_line();
}

void HeaderReader::take_format_line() {
    format_found_ = true;
    header_.format_line = line_number_;
    header_.encoding_word_begin = second_word_begin_;
    header_.encoding_word_end = second_word_end_;
    header_.version = std::string(line_.word(2));
    if (line_.word_is(1, "ascii")) {
        header_.encoding = Encoding::ascii;
    } else if (line_.word_is(1, "binary_big_endian")) {
        header_.encoding = Encoding::binary_big_endian;
    } else if (line_.word_is(1, "binary_little_endian")) {
        header_.encoding = Encoding::binary_little_endian;
    } else {
        header_.verdict = HeaderVerdict::unknown_format;
    }
}

void HeaderReader::take_line_before_format() {
    if (is_keyword(line_, "element") || is_keyword(line_, "property")) {
        header_.verdict = HeaderVerdict::layout_before_format;
        return;
    }
    if (is_keyword(line_, "comment")) {
        keep_comment(header_.comments, header_.comments_cut, header_.more_comments, 7);
    } else if (is_keyword(line_, "obj_info")) {
        keep_comment(header_.obj_info, header_.obj_info_cut, header_.more_obj_info, 8);
    }
    note(HeaderNote::Kind::before_format);
}

void HeaderReader::take_layout_line() {
    header_.layout.take_line(line_, errors_);
    // The fixed columns are read from the second line after the format
    // line on, where the fixed records' headers have always had them.
    if (line_number_ >= header_.format_line + 2) {
        if (line_.fixed_vertex()) {
            header_.vertex_count = kept_vertex_count(line_.fixed_vertex_count(errors_));
        }
        if (line_.fixed_face()) {
            header_.face_count = values::round_to_integer(line_.fixed_face_count(errors_));
        }
    }
    if (errors_.code != 0) {
        header_.verdict = HeaderVerdict::unreadable_count;
        return;
    }
    if (line_.word_count() == 0) {
        note(HeaderNote::Kind::empty_line);
    } else if (is_keyword(line_, "comment")) {
        keep_comment(header_.comments, header_.comments_cut, header_.more_comments, 7);
    } else if (is_keyword(line_, "obj_info")) {
        keep_comment(header_.obj_info, header_.obj_info_cut, header_.more_obj_info, 8);
    } else if (is_keyword(line_, "element")) {
        property_names_.clear();
        const std::string name(line_.word(1));
        if (element_names_.size() < most_names && !element_names_.insert(name).second) {
            note(HeaderNote::Kind::duplicate_element);
        }
        note_count();
    } else if (is_keyword(line_, "property")) {
        const std::string name(line_.word(line_.word_is(1, "list") ? 4 : 2));
        if (property_names_.size() < most_names && !property_names_.insert(name).second) {
            note(HeaderNote::Kind::duplicate_property);
        }
    } else {
        note(HeaderNote::Kind::unknown_keyword);
    }
}

// An element line's count: plain decimal digits up to 2^53 is what every
// reader takes; a sign, a fraction, an exponent, letters after the digits,
// a prefix form, or a count past 2^53 (read here as the window tool always
// has) is refused by many.
void HeaderReader::note_count() {
    if (line_.word_count() < 3) {
        return;  // refused as it is
    }
    const bool plain = third_word_digits_;
    if (plain && third_word_value_ <= largest_count) {
        return;
    }
    std::string shown = "\"" + values::escaped_bytes(line_.word(2));
    shown += line_.word_cut(2) ? "...\": " : "\": ";
    shown += plain ? "more than 2^53" : "not plain decimal digits";
    note(HeaderNote::Kind::uncommon_count, shown);
}

void HeaderReader::note(HeaderNote::Kind kind, std::string detail) {
    ++header_.note_count;
    if (header_.notes.size() < kept_notes) {
        header_.notes.push_back({kind, line_number_, std::move(detail)});
    }
}

void HeaderReader::keep_comment(std::vector<std::string>& into, std::vector<CutText>& cut,
                                std::uint64_t& more, std::size_t keyword_length) {
    if (into.size() >= kept_comments) {
        ++more;
        return;
    }
    // The text after the keyword and the one blank that follows it.
    std::uint64_t prefix = leading_blanks_ + keyword_length;
    if (line_bytes_ > prefix) {
        ++prefix;  // the keyword is a word of its own: a blank follows it
    }
    std::string_view text(raw_);
    text.remove_prefix(static_cast<std::size_t>(std::min<std::uint64_t>(prefix, text.size())));
    const std::uint64_t length = line_bytes_ - std::min(prefix, line_bytes_);
    if (text.size() < length) {
        cut.push_back({into.size(), length});
    }
    into.emplace_back(text);
}

}  // namespace plyswap::ply
