/*
 * Passes each byte of a line to several readers at once: the kept text, the current word, the
 * third word's number and the fixed-column counts. `taken_` is the column they all go by, starting
 * at the first byte that is not a blank. Nothing looks ahead or goes back, so the answers hold for
 * the bytes taken so far, and `reset` must run before the next line.
 */
#include "ply/header_line.h"

#include <cmath>

namespace plyswap::ply {

namespace {

constexpr char blank = ' ';
// Columns of an element line, counted from 1 on the text without blanks.
constexpr std::uint64_t name_column = 9;
// "element face 5" has its digit in column 14, while "element vertex 5" has it in column 16.
constexpr std::uint64_t face_count_column = 14;
constexpr std::uint64_t vertex_count_column = 16;
constexpr std::uint64_t element_line_min_length = 14;
// Up to this count a vertex count is rounded to a single, as always.
constexpr double single_exact_count = 16777216.0;

}  // namespace

double kept_vertex_count(values::extended count) {
    // Both roundings start from the extended value, so the single is never rounded by way of the
    // double.
    const double wide = values::store_double(count);
    return std::fabs(wide) <= single_exact_count ? static_cast<double>(values::store_single(count))
                                                 : wide;
}

void HeaderLine::take(char byte) {
    if (taken_ == 0 && byte == blank) {
        return;  // leading blanks
    }
    take_text_byte(byte);
}

void HeaderLine::take_text_byte(char byte) {
    ++taken_;
    // Trailing blanks raise `taken_` but not the length, which therefore needs no trimming at the
    // line's end.
    if (byte != blank) {
        length_ = taken_;
    }
    kept_.push_back(byte, kept_text_bytes);
    if (byte == blank) {
        in_word_ = false;
    } else {
        if (!in_word_) {
            in_word_ = true;
            // Counting goes one past the words kept, to 6, so a line of more than five can be told
            // from one of exactly five.
            if (word_count_ <= kept_words) {
                ++word_count_;
            }
        }
        // A word has begun by now, so the count is at least 1 and this cannot wrap below zero.
        const std::size_t word = word_count_ - 1;
        if (word < kept_words) {
            words_[word].push_back(byte, kept_word_bytes);
        }
        if (word == 2) {
            third_word_.take(byte);
        }
    }
    // Must come before the count readers below, since column 14 is already the first byte of a
    // face count.
    if (taken_ == face_count_column) {
        decide_columns();
    }
    // Trailing blanks may reach the count readers: a number reading skips
    // blanks or stops at one, and either way its value stays the same.
    if (face_columns_ && taken_ >= face_count_column) {
        face_count_.take(byte);
    }
    if (vertex_columns_ && taken_ >= vertex_count_column) {
        vertex_count_.take(byte);
    }
}

void HeaderLine::decide_columns() {
    // Fourteen bytes are kept by this point, so the name's column lies within the text.
    const std::string_view text = kept_.view();
    if (text.substr(0, 7) != "element") {
        return;
    }
    const std::string_view name = text.substr(name_column - 1);
    vertex_columns_ = name.substr(0, 6) == "vertex";
    face_columns_ = name.substr(0, 4) == "face";
}

// The kept bytes themselves stay, hidden by the sizes of zero.
void HeaderLine::reset() {
    taken_ = 0;
    length_ = 0;
    kept_.size = 0;
    kept_.cut = false;
    word_count_ = 0;
    in_word_ = false;
    for (Kept& word : words_) {
        word.size = 0;
        word.cut = false;
    }
    third_word_.reset();
    vertex_columns_ = false;
    face_columns_ = false;
    vertex_count_.reset();
    face_count_.reset();
}

std::string_view HeaderLine::kept_text() const {
    const std::string_view text = kept_.view();
    return text.substr(0, length_ < text.size() ? static_cast<std::size_t>(length_) : text.size());
}

bool HeaderLine::text_is(std::string_view text) const {
    // The full length is compared as well, so a long line whose kept part equals `text` does not
    // match.
    return length_ == text.size() && kept_text() == text;
}

bool HeaderLine::word_is(std::size_t index, std::string_view text) const {
    // A cut word is refused even when its kept part equals `text`.
    return index < kept_words && index < word_count_ && !words_[index].cut &&
           words_[index].view() == text;
}

std::string_view HeaderLine::word(std::size_t index) const {
    return index < kept_words && index < word_count_ ? words_[index].view() : std::string_view();
}

bool HeaderLine::fixed_columns_element() const {
    // Uses the length without trailing blanks: "element face" padded to column 14 has its columns
    // decided, yet fails here with a length of 12.
    return length_ >= element_line_min_length;
}

}  // namespace plyswap::ply
