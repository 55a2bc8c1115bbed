// A counting loop: start, limit and step are evaluated once; the running
// value is a double that is stored into the loop variable's type at the top
// of every pass and compared, as a double, with the limit; the next running
// value is the stored variable plus the step, added in extended and rounded to
// double. With a single variable this counts exactly only up to 16777216:
// 16777216 + 1 stored back into a single is 16777216 again.
#pragma once

#include <cstdint>
#include <type_traits>

#include "values/numbers.h"

namespace plyswap::values {

// Stores a value into a loop variable by the storing rules of its type.
template <typename Variable>
Variable store_as(extended value) {
    if constexpr (std::is_same_v<Variable, single>) {
        return store_single(value);
    } else if constexpr (std::is_same_v<Variable, double>) {
        return store_double(value);
    } else {
        static_assert(std::is_same_v<Variable, std::int32_t>,
                      "loop variables are single, double or 32-bit long");
        return store_long(value);
    }
}

template <typename Variable>
class CountingLoop {
public:
    CountingLoop(double start, double limit, double step)
        : running_(start), limit_(limit), step_(step), negative_step_(step < 0) {}

    // Stores the running value into the variable and tells whether the body
    // runs. After the last pass the variable holds the first failing value.
    bool next_pass() {
        if (started_) {
            running_ =
                store_double(static_cast<extended>(variable_) + static_cast<extended>(step_));
        }
        started_ = true;
        variable_ = store_as<Variable>(running_);
        // The double running value is tested, not the stored variable.
        return negative_step_ ? !(running_ < limit_) : !(running_ > limit_);
    }

    Variable variable() const { return variable_; }

private:
    double running_;
    double limit_;
    double step_;
    bool negative_step_;
    bool started_ = false;
    Variable variable_{};
};

}  // namespace plyswap::values
