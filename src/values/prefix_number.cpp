#include "values/prefix_number.h"

#include <cstdint>

namespace plyswap::values {

namespace {

// The value of a digit of the given base, or -1 when the byte is none.
int digit_value(char byte, unsigned bits_per_digit) {
    if (byte >= '0' && byte <= '7') {
        return byte - '0';
    }
    if (bits_per_digit == 3) {
        return -1;
    }
    if (byte == '8' || byte == '9') {
        return byte - '0';
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10;
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10;
    }
    return -1;
}

// Whether `count` significant digits no longer fit in 64 bits. Sixteen hex
// digits do; an octal digit is 3 bits, so 22 digits fit only when the first
// is '1' (1 + 21 * 3 = 64 bits).
bool too_many_digits(int count, int first_digit, unsigned bits_per_digit) {
    if (bits_per_digit == 4) {
        return count > 16;
    }
    return count > 22 || (count == 22 && first_digit != 1);
}

}  // namespace

extended prefix_number(std::string_view after_ampersand, files::ErrorReporter& errors) {
    if (after_ampersand.size() < 2) {
        return 0;
    }
    unsigned bits_per_digit = 0;
    switch (after_ampersand.front()) {
        case 'H':
        case 'h':
            bits_per_digit = 4;
            break;
        case 'O':
        case 'o':
            bits_per_digit = 3;
            break;
        default:
            return 0;
    }

    std::uint64_t bits = 0;
    int significant = 0;
    int first_digit = 0;
    for (const char byte : after_ampersand.substr(1)) {
        const int digit = digit_value(byte, bits_per_digit);
        if (digit < 0) {
            break;
        }
        if (significant == 0) {
            if (digit == 0) {
                continue;  // leading zeros do not count towards the limit
            }
            first_digit = digit;
        }
        ++significant;
        if (too_many_digits(significant, first_digit, bits_per_digit)) {
            errors.raise_error(6);
            return 0;
        }
        bits = (bits << bits_per_digit) | static_cast<std::uint64_t>(digit);
    }
    // Every 64-bit integer is exact in the 64-bit significand.
    return static_cast<extended>(static_cast<std::int64_t>(bits));
}

}  // namespace plyswap::values
