// The &H (hexadecimal) and &O (octal) forms of text-to-number conversion.
#pragma once

#include <string_view>

#include "files/error_reporter.h"
#include "values/numbers.h"

namespace plyswap::values {

// Reads the bytes that follow the '&': a base letter, then digits of that
// base up to the first byte that is not one. The 64 bits are taken as a
// signed two's-complement integer. Records error 6 and gives 0 when the
// digits need more than 64 bits.
extended prefix_number(std::string_view after_ampersand, files::ErrorReporter& errors);

}  // namespace plyswap::values
