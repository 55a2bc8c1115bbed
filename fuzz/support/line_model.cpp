/*
 * Keeps the line a valid answer by testing it with the new byte added and taking the byte only if
 * it passes. Typed bytes and Tab's blanks both go through type, which also holds the length limit;
 * Backspace needs no test, since a valid line cut short is still valid.
 */
#include "support/line_model.h"

namespace plyswap::fuzz {

namespace {

constexpr std::size_t longest_line = 255;
constexpr std::size_t tab_stop = 8;

bool does_nothing(unsigned char code) {
    return code == 10 || code == 11 || code == 12 || (code >= 28 && code <= 31);
}

}  // namespace

bool LineModel::valid_answer(std::string_view line) {
    if (line.empty() || line.front() != '"') {
        return line.find(',') == std::string_view::npos;
    }
    // Quoted: the first quote after the opening one must be the last byte.
    const std::size_t closing = line.find('"', 1);
    // "a,b" with its quotes is 5 bytes and closes at offset 4, so it passes; a byte after that
    // quote would not.
    return closing == std::string_view::npos || closing + 1 == line.size();
}

std::string LineModel::answer() const {
    if (line_.empty() || line_.front() != '"') {
        return line_;
    }
    // An unclosed quote is accepted: the rest of the line is the field.
    std::string field = line_.substr(1);
    if (!field.empty() && field.back() == '"') {
        field.pop_back();
    }
    return field;
}

void LineModel::type(char byte) {
    if (line_.size() < longest_line && valid_answer(line_ + byte)) {
        line_ += byte;
    }
}

bool LineModel::key(std::string_view key) {
    if (ended_ || key.size() != 1) {
        return !ended_;
    }
    const auto code = static_cast<unsigned char>(key[0]);
    if (code == 13) {
        ended_ = true;
    } else if (code == 8) {
        if (!line_.empty()) {
            line_.pop_back();
        }
    } else if (code == 9) {
        // The number of blanks is fixed before the first is typed: 5 at length 3, 8 at length 8.
        // At length 250 it is 6, and type refuses the last.
        for (std::size_t blanks = tab_stop - line_.size() % tab_stop; blanks > 0; --blanks) {
            type(' ');
        }
    } else if (code == 7) {
        bell_rung_ = true;
    } else if (!does_nothing(code)) {
        type(key[0]);
    }
    return !ended_;
}

}  // namespace plyswap::fuzz
