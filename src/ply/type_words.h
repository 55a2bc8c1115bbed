// The words a header may name a value's type with, and what each stands
// for: its size, whether it is an integer and whether it has a sign. Two
// words name each type ("int" and "int32" alike).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plyswap::ply {

enum class ValueType : std::uint8_t { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

struct TypeWord {
    std::string_view name;
    ValueType type;
    std::uint8_t size;
    bool integer;
    bool is_signed;
};

// The number of a type word in the table, as kept in a layout.
using TypeWordIndex = std::uint8_t;

// The word's number, or none when it names no type.
std::optional<TypeWordIndex> find_type_word(std::string_view word);
const TypeWord& type_word(TypeWordIndex index);

// The facts of each type, by its number; the name is its short word.
struct TypeFacts {
    std::uint8_t size;
    bool integer;
    bool is_signed;
    std::string_view name;
};
inline constexpr std::array<TypeFacts, 8> type_facts{{
    {1, true, true, "char"},
    {1, true, false, "uchar"},
    {2, true, true, "short"},
    {2, true, false, "ushort"},
    {4, true, true, "int"},
    {4, true, false, "uint"},
    {4, false, true, "float"},
    {8, false, true, "double"},
}};

// The facts of a type, whichever word named it.
inline std::uint8_t value_size(ValueType type) {
    return type_facts[static_cast<std::size_t>(type)].size;
}
inline bool is_integer(ValueType type) {
    return type_facts[static_cast<std::size_t>(type)].integer;
}
inline bool is_signed_integer(ValueType type) {
    return is_integer(type) && type_facts[static_cast<std::size_t>(type)].is_signed;
}
// The short word for the type ("uchar", "float"), for messages.
inline std::string_view type_name(ValueType type) {
    return type_facts[static_cast<std::size_t>(type)].name;
}

}  // namespace plyswap::ply
