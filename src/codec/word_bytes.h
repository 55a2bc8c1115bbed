// Values of 1, 2, 4 or 8 bytes taken from a byte buffer through a word,
// never read in place as wider types (neither alignment nor aliasing
// matters), and their bytes reversed.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace plyswap::codec {

template <typename Word>
Word word_at(const std::uint8_t* bytes) {
    Word value;
    std::memcpy(&value, bytes, sizeof(Word));
    return value;
}

// The value with its bytes in the other order; signed values too.
template <typename Word>
Word swapped(Word value) {
    using Bits = std::make_unsigned_t<Word>;
    const auto bits = static_cast<Bits>(value);
    if constexpr (sizeof(Word) == 1) {
        return value;
    } else if constexpr (sizeof(Word) == 2) {
        return static_cast<Word>(__builtin_bswap16(bits));
    } else if constexpr (sizeof(Word) == 4) {
        return static_cast<Word>(__builtin_bswap32(bits));
    } else {
        return static_cast<Word>(__builtin_bswap64(bits));
    }
}

}  // namespace plyswap::codec
