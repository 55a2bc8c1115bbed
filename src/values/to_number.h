// Text-to-number conversion: reads a decimal number (blanks and tabs skipped,
// stopping at the first byte that cannot continue it) or an &H / &O prefix
// form, and rounds once, correctly, into the 80-bit extended format.
#pragma once

#include <string_view>

#include "files/error_reporter.h"
#include "values/numbers.h"

namespace plyswap::values {

// Records error 6 and gives 0 when a prefix form has too many digits; every
// other text gives a number without error.
extended to_number(std::string_view text, files::ErrorReporter& errors);

}  // namespace plyswap::values
