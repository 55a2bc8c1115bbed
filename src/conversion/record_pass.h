// The record pass: copies the body's records as the layout describes them,
// every value of more than one byte with its bytes reversed, one byte at a
// time, or in blocks while nothing else needs attention.
#pragma once

#include "conversion/conversion_io.h"
#include "conversion/conversion_options.h"
#include "conversion/conversion_state.h"
#include "conversion/record_layout.h"
#include "runtime/runtime.h"

namespace plyswap::conversion {

// A list's count is read in the input's byte order, so the pass needs it.
// Sets state.input_ended_early when a read went past the input's end, and
// state.negative_list_count when a signed list count was negative.
void record_pass(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
                 const RecordLayout& layout, bool input_is_big_endian,
                 const ConversionOptions& options);

}  // namespace plyswap::conversion
