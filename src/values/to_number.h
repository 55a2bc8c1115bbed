// Text-to-number conversion: reads a decimal number (blanks and tabs skipped,
// stopping at the first byte that cannot continue it) or an &H / &O prefix
// form, and rounds once, correctly, into the 80-bit extended format.
#pragma once

#include <string_view>

#include "runtime/error_reporter.h"
#include "values/decimal_reader.h"
#include "values/numbers.h"
#include "values/prefix_number.h"

namespace plyswap::values {

// Records error 6 and gives 0 when a prefix form has too many digits; every
// other text gives a number without error.
extended to_number(std::string_view text, runtime::ErrorReporter& errors);

// The same reading one byte at a time, for a text too long to hold: memory
// stays the same however many bytes it is given.
class NumberReader {
public:
    // Takes the next byte of the text; false once the reading has stopped,
    // after which further bytes change nothing.
    bool take(char byte);
    // The number the bytes taken make, as to_number gives it.
    extended finish(runtime::ErrorReporter& errors) const;
    // Back to reading a new text, keeping the room it has.
    void reset();

private:
    DecimalReader decimal_;
    bool prefix_ = false;  // an '&' opened the prefix form
    PrefixReader prefix_reader_;
    bool stopped_ = false;
};

}  // namespace plyswap::values
