/*
 * Reads a number along one of two paths, chosen by the first byte that is not a blank or tab: '&'
 * leads to read_prefix, anything else to read_decimal after squeezed has run. Both stop at the
 * first byte that does not fit and use what came before it, so a text without digits gives 0. The
 * decimal path rebuilds the accepted part as canonical text, and strtold sees only that.
 */
#include "support/number_reading.h"

#include <cstdint>
#include <cstdlib>

namespace plyswap::fuzz {

namespace {

constexpr std::size_t exponent_digit_limit = 18;

bool is_digit(char byte) {
    return byte >= '0' && byte <= '9';
}

bool is_sign(char byte) {
    return byte == '+' || byte == '-';
}

bool is_exponent_letter(char byte) {
    return byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd';
}

// The text with every blank and tab taken out.
std::string squeezed(std::string_view text) {
    // Blanks inside a number do not end it: "1 2 3" reads as 123.
    std::string out;
    for (const char byte : text) {
        if (byte != ' ' && byte != '\t') {
            out.push_back(byte);
        }
    }
    return out;
}

// [sign] digits [. digits] [letter [sign] digits], the longest such start.
NumberReading read_decimal(const std::string& text) {
    std::size_t at = 0;
    // The zero byte given past the end is no digit, sign, point or letter, so the steps below stop
    // there without a bounds check of their own.
    const auto peek = [&] { return at < text.size() ? text[at] : '\0'; };
    const auto take_digits = [&](std::size_t limit) {
        std::string digits;
        while (is_digit(peek()) && digits.size() < limit) {
            digits.push_back(text[at++]);
        }
        return digits;
    };

    std::string mantissa_sign;
    if (is_sign(peek())) {
        mantissa_sign = text[at++] == '-' ? "-" : "";
    }
    std::string integer_digits = take_digits(std::string::npos);
    std::string fraction_digits;
    if (peek() == '.') {
        ++at;
        fraction_digits = take_digits(std::string::npos);
    }
    std::string exponent_sign;
    std::string exponent_digits;
    if (is_exponent_letter(peek())) {
        ++at;
        if (is_sign(peek())) {
            exponent_sign = text[at++] == '-' ? "-" : "";
        }
        while (peek() == '0') {
            ++at;  // leading zeros of the exponent count for nothing
        }
        // Leading zeros are gone by now, so the limit counts significant digits only; digits
        // beyond it are left unread.
        exponent_digits = take_digits(exponent_digit_limit);
    }

    NumberReading reading;
    // Missing parts are filled in and the letter becomes 'e', as strtold does not know 'D':
    // "-.5D+03" becomes "-0.5e3", which is -500, and "12e" becomes "12e0". Forms strtold would
    // take by itself, such as "0x10" or "inf", never reach it; both give "0e0".
    reading.canonical = mantissa_sign + (integer_digits.empty() ? "0" : integer_digits);
    if (!fraction_digits.empty()) {
        reading.canonical += "." + fraction_digits;
    }
    reading.canonical += "e" + exponent_sign + (exponent_digits.empty() ? "0" : exponent_digits);
    reading.exponent_digits = exponent_digits.size();
    reading.value = std::strtold(reading.canonical.c_str(), nullptr);
    return reading;
}

int digit_of(char byte, unsigned base) {
    // 99 is above both bases, so a byte that is no digit fails the last test just as an 8 does in
    // base 8.
    int value = 99;
    if (is_digit(byte)) {
        value = byte - '0';
    } else if (byte >= 'a' && byte <= 'f') {
        value = byte - 'a' + 10;
    } else if (byte >= 'A' && byte <= 'F') {
        value = byte - 'A' + 10;
    }
    return value < static_cast<int>(base) ? value : -1;
}

// The bytes after '&': a base letter and digits of that base, taken as a
// 64-bit two's-complement integer.
NumberReading read_prefix(std::string_view rest) {
    NumberReading reading;
    reading.prefix_form = true;
    if (rest.size() < 2) {
        return reading;
    }
    unsigned base = 0;
    if (rest[0] == 'H' || rest[0] == 'h') {
        base = 16;
    } else if (rest[0] == 'O' || rest[0] == 'o') {
        base = 8;
    } else {
        return reading;
    }
    unsigned __int128 sum = 0;
    const unsigned __int128 limit = static_cast<unsigned __int128>(1) << 64;
    for (std::size_t at = 1; at < rest.size(); ++at) {
        // Blanks are not squeezed out on this path, so one ends the digits: "&H1 2" is 1.
        const int digit = digit_of(rest[at], base);
        if (digit < 0) {
            break;
        }
        sum = sum * base + static_cast<unsigned>(digit);
        // Tested after each digit, so sum is below 2^64 before the next step and cannot overflow
        // 128 bits. Leading zeros leave it at 0 and never count as too many.
        if (sum >= limit) {
            reading.too_many_digits = true;
            return reading;
        }
    }
    // Going through the unsigned and then the signed 64-bit type makes the top bit a sign:
    // "&HFFFFFFFFFFFFFFFF" is -1.
    reading.value =
        static_cast<long double>(static_cast<std::int64_t>(static_cast<std::uint64_t>(sum)));
    return reading;
}

}  // namespace

NumberReading read_number(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first != std::string_view::npos && text[first] == '&') {
        return read_prefix(text.substr(first + 1));
    }
    return read_decimal(squeezed(text));
}

}  // namespace plyswap::fuzz
