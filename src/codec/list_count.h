// A list's count as the record pass reads it: the integer its count bytes
// make in the input's byte order, signed or not as its type says. A negative
// count means no items.
#pragma once

#include <cstdint>

namespace plyswap::codec {

struct ListCount {
    std::uint64_t items = 0;
    bool negative = false;  // a signed count below zero, read as no items
};

// `bytes` holds the count's `size` bytes as read from the input.
inline ListCount read_list_count(const std::uint8_t* bytes, unsigned size, bool is_signed,
                                 bool input_is_big_endian) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
        const unsigned at = input_is_big_endian ? i : size - 1 - i;
        value = value << 8 | bytes[at];
    }
    const std::uint64_t sign_bit = std::uint64_t{1} << (8 * size - 1);
    if (is_signed && (value & sign_bit) != 0) {
        return {0, true};
    }
    return {value, false};
}

}  // namespace plyswap::codec
