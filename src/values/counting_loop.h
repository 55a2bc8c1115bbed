// A counting loop: start, limit and step are evaluated once; the running
// value is a double that is stored into the loop variable's type at the top
// of every pass and compared, as a double, with the limit; the next running
// value is the stored variable plus the step, added in extended and rounded to
// double. With a single variable this counts exactly only up to 16777216.
#pragma once

#include "values/numbers.h"

namespace plyswap::values {

template <typename Variable>
class CountingLoop {
public:
    CountingLoop(double start, double limit, double step)
        : running_(start), limit_(limit), step_(step), negative_step_(step < 0) {}

    // Stores the running value into the variable and tells whether the body
    // runs. After the last pass the variable holds the first failing value.
    bool next_pass() {
        if (started_) {
            running_ = static_cast<double>(static_cast<extended>(variable_) +
                                           static_cast<extended>(step_));
        }
        started_ = true;
        variable_ = static_cast<Variable>(running_);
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
