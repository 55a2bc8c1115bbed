// Writes the header once it has been read and accepted: its bytes read again
// and copied as they are, except line 2, which becomes the format line of
// the opposite byte order. One byte at a time, or in blocks while nothing
// else needs attention, with the same result.
#pragma once

#include "runtime/runtime.h"
#include "window_tool/conversion_io.h"
#include "window_tool/conversion_options.h"
#include "window_tool/conversion_state.h"
#include "window_tool/header_scan.h"

namespace plyswap::window_tool {

// Copies from input position 1 to the scan's body start; leaves read_pos and
// write_pos at the first body byte of input and output.
void header_copy(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
                 const HeaderScan& scan, const ConversionOptions& options);

}  // namespace plyswap::window_tool
