/*
 * Groups the decimal digits of a count in threes, counted from the right.
 */
#include "values/thousands.h"

namespace plyswap::values {

std::string with_thousands(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For 35947 the comma comes at i = 2, where three digits are left.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped.push_back(',');
        }
        grouped.push_back(digits[i]);
    }
    return grouped;
}

}  // namespace plyswap::values
