// An error reporter for value-rule tests: keeps every code it is given.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/error_reporter.h"

namespace plyswap::testing {

class RecordingErrors final : public runtime::ErrorReporter {
public:
    void raise_error(std::int32_t code) override { codes.push_back(code); }

    std::vector<std::int32_t> codes;
};

}  // namespace plyswap::testing
