// The words a header may name a value's type with, and what each stands
// for: its size, whether it is an integer and whether it has a sign. Two
// words name each type ("int" and "int32" alike).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace plyswap::conversion {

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

// The facts of a type, whichever word named it.
std::uint8_t value_size(ValueType type);
bool is_integer(ValueType type);
bool is_signed_integer(ValueType type);
// The short word for the type ("uchar", "float"), for messages.
std::string_view type_name(ValueType type);

}  // namespace plyswap::conversion
