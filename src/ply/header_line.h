// One header line taken a byte at a time, keeping only what the header's
// rules look at, so that a line of any length costs the same memory: the
// first bytes of its text without the blanks around it, the length of that
// text, its first blank-separated words, the number its third word makes,
// and the counts an element line gives in its fixed columns.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/error_reporter.h"
#include "values/numbers.h"
#include "values/to_number.h"

namespace plyswap::ply {

// A vertex count as the fixed records have always held it: rounded to a
// single up to 2^24, where that is exact, and to a double past it.
double kept_vertex_count(values::extended count);

class HeaderLine {
public:
    // The bytes of the text kept, and of each word kept.
    static constexpr std::size_t kept_text_bytes = 64;
    static constexpr std::size_t kept_word_bytes = 32;
    static constexpr std::size_t kept_words = 5;

    // One byte of the line, its line feed excluded.
    void take(char byte);
    // Ready for the next line; the room already taken is kept, so a header
    // of many lines costs no allocation a line.
    void reset();

    // The line's text without leading and trailing blanks: its length, and
    // its first bytes (all of it when it is short).
    std::uint64_t length() const { return length_; }
    std::string_view kept_text() const;
    bool text_is(std::string_view text) const;

    // How many words the line has (counting stops past kept_words), and
    // whether word `index` is exactly `text`.
    std::size_t word_count() const { return word_count_; }
    bool word_is(std::size_t index, std::string_view text) const;
    // Word `index` as kept; empty when there is none, cut short when long
    // (a long word equals no name the rules look for).
    std::string_view word(std::size_t index) const;
    // Whether word `index` was longer than what is kept of it.
    bool word_cut(std::size_t index) const { return index < kept_words && words_[index].cut; }

    // The number the third word makes, read as text to number reads it.
    values::extended third_word_number(runtime::ErrorReporter& errors) const {
        return third_word_.finish(errors);
    }

    // An element line in fixed columns: "element", one byte, then "vertex"
    // or "face", one byte, then the count to the end of the text. Holds
    // only for a text longer than 13 bytes.
    bool fixed_columns_element() const;
    bool fixed_vertex() const { return fixed_columns_element() && vertex_columns_; }
    bool fixed_face() const { return fixed_columns_element() && face_columns_; }
    values::extended fixed_vertex_count(runtime::ErrorReporter& errors) const {
        return vertex_count_.finish(errors);
    }
    values::extended fixed_face_count(runtime::ErrorReporter& errors) const {
        return face_count_.finish(errors);
    }

private:
    void take_text_byte(char byte);
    void decide_columns();

    // Bytes kept in a fixed place of their own, with how many there are.
    struct Kept {
        std::array<char, kept_text_bytes> bytes;
        std::size_t size = 0;
        bool cut = false;  // more bytes came than it keeps
        std::string_view view() const { return {bytes.data(), size}; }
        void push_back(char byte, std::size_t limit) {
            if (size < limit) {
                bytes[size++] = byte;
            } else {
                cut = true;
            }
        }
    };

    std::uint64_t taken_ = 0;   // bytes taken after the leading blanks
    std::uint64_t length_ = 0;  // up to the last byte that is not a blank
    Kept kept_;
    // Words: how many began, and the first bytes of the first few.
    std::size_t word_count_ = 0;
    bool in_word_ = false;
    std::array<Kept, kept_words> words_;
    values::NumberReader third_word_;
    // The fixed columns, decided once column 14 has been taken.
    bool vertex_columns_ = false;
    bool face_columns_ = false;
    values::NumberReader vertex_count_;
    values::NumberReader face_count_;
};

}  // namespace plyswap::ply
