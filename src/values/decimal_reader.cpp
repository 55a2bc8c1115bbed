#include "values/decimal_reader.h"

#include <cstdlib>

namespace plyswap::values {

extended DecimalReader::value() const {
    if (digits_.empty()) {
        return 0;
    }
    const std::int64_t exponent = exponent_negative_ ? -exponent_ : exponent_;
    std::string number_text = negative_ ? "-" : "";
    number_text += digits_.front();
    if (digits_.size() > 1 || dropped_non_zero_) {
        number_text += '.';
        number_text.append(digits_, 1);
        if (dropped_non_zero_) {
            number_text += '1';  // stands for every non-zero digit dropped
        }
    }
    number_text += 'E';
    number_text += std::to_string(exponent + integer_count_ - 1);
    // The program never leaves the "C" locale, so '.' is the decimal point.
    return std::strtold(number_text.c_str(), nullptr);
}

void DecimalReader::reset() {
    state_ = Phase::start;
    negative_ = false;
    exponent_negative_ = false;
    digits_.clear();
    dropped_non_zero_ = false;
    integer_count_ = 0;
    exponent_ = 0;
    exponent_digits_ = 0;
}

}  // namespace plyswap::values
