// The record pass: copies the body's records as the layout describes them,
// every value of more than one byte with its bytes reversed, one byte at a
// time, or in blocks while nothing else needs attention.
#pragma once

#include "ply/record_layout.h"
#include "runtime/runtime.h"
#include "window_tool/conversion_io.h"
#include "window_tool/conversion_options.h"
#include "window_tool/conversion_state.h"

namespace plyswap::window_tool {

// A list's count is read in the input's byte order, so the pass needs it.
// Sets state.input_ended_early when a read went past the input's end, and
// state.negative_list_count when a signed list count was negative.
void record_pass(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
                 const ply::RecordLayout& layout, bool input_is_big_endian,
                 const ConversionOptions& options);

}  // namespace plyswap::window_tool
