/*
 * Looks up the type words of a header in one fixed table, by name, by number or by type. Questions
 * about a type are answered from the first row that has it, so both words for a type give the same
 * facts.
 */
#include "conversion/type_words.h"

#include <array>

namespace plyswap::conversion {

namespace {

// A row's position is the number kept in layouts, and the short word must stand before the sized
// one. "uint16" is number 7, yet the name given for its type is "ushort", from row 5.
constexpr std::array<TypeWord, 16> words{{
    {"char", ValueType::int8, 1, true, true},
    {"uchar", ValueType::uint8, 1, true, false},
    {"int8", ValueType::int8, 1, true, true},
    {"uint8", ValueType::uint8, 1, true, false},
    {"short", ValueType::int16, 2, true, true},
    {"ushort", ValueType::uint16, 2, true, false},
    {"int16", ValueType::int16, 2, true, true},
    {"uint16", ValueType::uint16, 2, true, false},
    {"int", ValueType::int32, 4, true, true},
    {"uint", ValueType::uint32, 4, true, false},
    {"int32", ValueType::int32, 4, true, true},
    {"uint32", ValueType::uint32, 4, true, false},
    {"float", ValueType::float32, 4, false, true},
    {"float32", ValueType::float32, 4, false, true},
    {"double", ValueType::float64, 8, false, true},
    {"float64", ValueType::float64, 8, false, true},
}};

// The first word of each type in the table is its short name.
const TypeWord& first_word_of(ValueType type) {
    for (const TypeWord& word : words) {
        if (word.type == type) {
            return word;
        }
    }
    // Every type in the enumeration has a row, so only a value outside it gets here.
    return words[0];
}

}  // namespace

// The match is exact, letter case included.
std::optional<TypeWordIndex> find_type_word(std::string_view word) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].name == word) {
            return static_cast<TypeWordIndex>(i);
        }
    }
    return std::nullopt;
}

// A number past the table gives row 0, "char", instead of reading outside it.
const TypeWord& type_word(TypeWordIndex index) {
    return words[index < words.size() ? index : 0];
}

std::uint8_t value_size(ValueType type) {
    return first_word_of(type).size;
}

bool is_integer(ValueType type) {
    return first_word_of(type).integer;
}

bool is_signed_integer(ValueType type) {
    const TypeWord& word = first_word_of(type);
    // Floats are marked as signed in the table, so the sign alone would let them through.
    return word.integer && word.is_signed;
}

std::string_view type_name(ValueType type) {
    return first_word_of(type).name;
}

}  // namespace plyswap::conversion
