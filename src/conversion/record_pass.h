// The record pass: copies the vertex records, then the face records, with
// every 4-byte value byte-reversed and every 1-byte value unchanged.
#pragma once

#include "conversion/conversion_io.h"
#include "conversion/conversion_options.h"
#include "conversion/conversion_state.h"
#include "files/runtime.h"

namespace plyswap::conversion {

// Sets state.input_ended_early when a read went past the input's end. With
// block transfers, whole records move in blocks while nothing else needs
// attention, with the same result.
void record_pass(ConversionState& state, ConversionIo& io, files::Runtime& runtime,
                 const ConversionOptions& options);

}  // namespace plyswap::conversion
