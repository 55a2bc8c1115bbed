// The decimal form of text to number, read one byte at a time: the sign,
// the significant digits (up to a store of 256), where the point stands and
// the exponent. The value is then rounded once, correctly, into the
// extended format.
#pragma once

#include <cstdint>
#include <string>

#include "values/numbers.h"

namespace plyswap::values {

enum class Phase { start, mantissa, fraction, exponent_letter, exponent };

// The digit store keeps this many significant digits. Digits beyond it are
// dropped; if any dropped digit is non-zero one sticky '1' is appended. The
// full value then lies strictly between the stored digits and the stored
// digits plus one in their last place, and so does the value with the sticky
// digit: both round alike unless a halfway point between two extended values
// falls inside that narrow interval, which takes a pathological input.
inline constexpr std::size_t digit_store_size = 256;

// More exponent digits than this end the reading; 18 digits cannot overflow
// the 64-bit exponent arithmetic below.
inline constexpr int max_exponent_digits = 18;

class DecimalReader {
public:
    Phase state() const { return state_; }

    // Takes one byte that is not a blank or a tab. Returns false when the
    // byte ends the reading.
    bool read(char byte) {
        if (byte >= '0' && byte <= '9') {
            return read_digit(byte);
        }
        switch (byte) {
            case '-':
            case '+':
                return read_sign(byte == '-');
            case '.':
                if (state_ == Phase::start || state_ == Phase::mantissa) {
                    state_ = Phase::fraction;
                    return true;
                }
                return false;
            case 'E':
            case 'e':
            case 'D':
            case 'd':
                if (state_ == Phase::exponent_letter || state_ == Phase::exponent) {
                    return false;
                }
                state_ = Phase::exponent_letter;
                return true;
            default:
                return false;
        }
    }

    // The number the bytes read make.
    extended value() const;
    // Back to reading a new text; the digit store keeps its room.
    void reset();

private:
    bool read_sign(bool minus) {
        if (state_ == Phase::start) {
            negative_ = minus;
            state_ = Phase::mantissa;
            return true;
        }
        if (state_ == Phase::exponent_letter) {
            exponent_negative_ = minus;
            state_ = Phase::exponent;
            return true;
        }
        return false;
    }

    bool read_digit(char digit) {
        switch (state_) {
            case Phase::start:
            case Phase::mantissa:
                state_ = Phase::mantissa;
                // Leading zeros of the integer part are dropped.
                if (!digits_.empty() || digit != '0') {
                    store(digit);
                    ++integer_count_;
                }
                return true;
            case Phase::fraction:
                if (digits_.empty() && digit == '0') {
                    --integer_count_;
                } else {
                    store(digit);
                }
                return true;
            case Phase::exponent_letter:
            case Phase::exponent:
                state_ = Phase::exponent;
                return read_exponent_digit(digit);
        }
        return false;
    }

    bool read_exponent_digit(char digit) {
        if (exponent_digits_ == 0 && digit == '0') {
            return true;
        }
        if (exponent_digits_ == max_exponent_digits) {
            return false;
        }
        ++exponent_digits_;
        exponent_ = exponent_ * 10 + (digit - '0');
        return true;
    }

    void store(char digit) {
        if (digits_.size() < digit_store_size) {
            digits_ += digit;
        } else if (digit != '0') {
            dropped_non_zero_ = true;
        }
    }

    Phase state_ = Phase::start;
    bool negative_ = false;
    bool exponent_negative_ = false;
    std::string digits_;
    bool dropped_non_zero_ = false;
    // Position of the decimal point relative to the first significant digit:
    // the value is 0.d1d2...dn times ten to the power of this plus the exponent.
    std::int64_t integer_count_ = 0;
    std::int64_t exponent_ = 0;
    int exponent_digits_ = 0;
};

}  // namespace plyswap::values
