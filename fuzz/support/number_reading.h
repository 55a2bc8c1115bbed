// A second reading of number texts, kept apart from the conversion it is
// compared with: the accepted part of a decimal text is cut out as a whole
// and handed to strtold with every digit; the &H and &O forms are summed in
// 128 bits.
#pragma once

#include <string>
#include <string_view>

namespace plyswap::fuzz {

struct NumberReading {
    bool prefix_form = false;  // the first byte read was '&'
    bool too_many_digits = false;
    // The decimal text that was accepted, blanks and tabs taken out, in the
    // canonical form given to strtold (empty for prefix forms).
    std::string canonical;
    std::size_t exponent_digits = 0;  // significant exponent digits accepted
    long double value = 0;
};

NumberReading read_number(std::string_view text);

}  // namespace plyswap::fuzz
