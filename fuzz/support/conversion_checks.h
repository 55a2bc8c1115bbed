// The properties every whole conversion must have against the models, shared
// by the targets that run whole conversions.
#pragma once

#include <cstdint>
#include <span>

#include "support/conversion_model.h"
#include "support/engine_run.h"

namespace plyswap::fuzz {

// Checks a byte-by-byte run of `input` against the model: header end and
// counts, dialogs, the path's rows, the output, where reading and writing
// stop, the state's flags and index count, and bounds on the output.
void check_conversion(std::span<const std::uint8_t> input, const ConversionPlan& plan,
                      const EngineOutcome& run);

}  // namespace plyswap::fuzz
