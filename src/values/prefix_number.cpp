#include "values/prefix_number.h"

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

bool PrefixReader::take(char byte) {
    if (ended_) {
        return false;
    }
    if (bits_per_digit_ == 0) {
        switch (byte) {
            case 'H':
            case 'h':
                bits_per_digit_ = 4;
                return true;
            case 'O':
            case 'o':
                bits_per_digit_ = 3;
                return true;
            default:
                ended_ = true;  // no base: the value is 0
                return false;
        }
    }
    const int digit = digit_value(byte, bits_per_digit_);
    if (digit < 0) {
        ended_ = true;
        return false;
    }
    if (significant_ == 0) {
        if (digit == 0) {
            return true;  // leading zeros do not count towards the limit
        }
        first_digit_ = digit;
    }
    ++significant_;
    if (too_many_digits(significant_, first_digit_, bits_per_digit_)) {
        overflow_ = true;
        ended_ = true;
        return false;
    }
    bits_ = (bits_ << bits_per_digit_) | static_cast<std::uint64_t>(digit);
    return true;
}

extended PrefixReader::finish(runtime::ErrorReporter& errors) const {
    if (overflow_) {
        errors.raise_error(6);
        return 0;
    }
    // Every 64-bit integer is exact in the 64-bit significand.
    return static_cast<extended>(static_cast<std::int64_t>(bits_));
}

extended prefix_number(std::string_view after_ampersand, runtime::ErrorReporter& errors) {
    PrefixReader reader;
    for (const char byte : after_ampersand) {
        if (!reader.take(byte)) {
            break;
        }
    }
    return reader.finish(errors);
}

}  // namespace plyswap::values
