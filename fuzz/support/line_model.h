// What the "? " prompt must hold after a sequence of keys, worked out from
// its rules: a line of at most 255 bytes that is always a valid answer (one
// field: no comma unless quoted, nothing after a closing quote); Backspace
// takes the last byte back, Tab types blanks up to the next multiple of 8,
// the bell and the control keys 10, 11, 12 and 28 to 31 add nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plyswap::fuzz {

class LineModel {
public:
    // One key as the keyboard gives it: one byte, or two for an extended key.
    // False once Enter has ended the line.
    bool key(std::string_view key);

    const std::string& line() const { return line_; }
    // The answer the line stands for: its field without enclosing quotes.
    std::string answer() const;
    bool bell_rung() const { return bell_rung_; }
    bool ended() const { return ended_; }

    // Whether a line is one field, quoted or not.
    static bool valid_answer(std::string_view line);

private:
    void type(char byte);

    std::string line_;
    bool bell_rung_ = false;
    bool ended_ = false;
};

}  // namespace plyswap::fuzz
