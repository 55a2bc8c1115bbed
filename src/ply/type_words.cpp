/*
 * Turns a header's type word into a row number of a constant table, and that number back into its
 * row. Since "int" and "int32" have rows of their own, the number keeps which word was read, not
 * just its type. The build fails if a row disagrees with type_facts.
 */
#include "ply/type_words.h"

#include <array>

namespace plyswap::ply {

namespace {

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

// The short words are the first of each type's.
static_assert([] {
    for (const TypeWord& word : words) {
        // The enum's value is the index, so type_facts must follow the order of ValueType.
        const TypeFacts& facts = type_facts[static_cast<std::size_t>(word.type)];
        if (facts.size != word.size || facts.integer != word.integer ||
            facts.is_signed != word.is_signed) {
            return false;
        }
    }
    return true;
}());

}  // namespace

std::optional<TypeWordIndex> find_type_word(std::string_view word) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The match is exact, so "Float" finds nothing.
        if (words[i].name == word) {
            return static_cast<TypeWordIndex>(i);
        }
    }
    return std::nullopt;
}

const TypeWord& type_word(TypeWordIndex index) {
    // An index past the table, such as 16, gives row 0, "char".
    return words[index < words.size() ? index : 0];
}

}  // namespace plyswap::ply
