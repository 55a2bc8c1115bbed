// The one thing the value rules need from the error machinery: recording a
// numbered runtime error. Kept apart so the value rules do not depend on the
// whole runtime.
#pragma once

#include <cstdint>

namespace plyswap::runtime {

class ErrorReporter {
public:
    // Records error `code`; the first error of a statement wins. Returns normally.
    virtual void raise_error(std::int32_t code) = 0;

protected:
    ~ErrorReporter() = default;
};

}  // namespace plyswap::runtime
