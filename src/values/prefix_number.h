// The &H (hexadecimal) and &O (octal) forms of text-to-number conversion.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/error_reporter.h"
#include "values/numbers.h"

namespace plyswap::values {

// Reads the bytes that follow the '&' one at a time: a base letter, then
// digits of that base up to the first byte that is not one.
class PrefixReader {
public:
    // Takes the next byte; false once the reading has ended.
    bool take(char byte);
    // The 64 bits taken as a signed two's-complement integer. Records error 6
    // and gives 0 when the digits needed more than 64 bits.
    extended finish(runtime::ErrorReporter& errors) const;

private:
    unsigned bits_per_digit_ = 0;  // 0 until the base letter is read
    bool ended_ = false;
    bool overflow_ = false;
    std::uint64_t bits_ = 0;
    int significant_ = 0;
    int first_digit_ = 0;
};

// The whole form at once, from the bytes after the '&'.
extended prefix_number(std::string_view after_ampersand, runtime::ErrorReporter& errors);

}  // namespace plyswap::values
