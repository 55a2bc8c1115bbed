// Writes the header once it has been read and accepted: its bytes read again
// and copied as they are, except line 2, which becomes the format line of
// the opposite byte order. One byte at a time, or in blocks while nothing
// else needs attention, with the same result.
#pragma once

#include "conversion/conversion_io.h"
#include "conversion/conversion_options.h"
#include "conversion/conversion_state.h"
#include "conversion/header_scan.h"
#include "runtime/runtime.h"

namespace plyswap::conversion {

// Copies from input position 1 to the scan's body start; leaves read_pos and
// write_pos at the first body byte of input and output.
void header_copy(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
                 const HeaderScan& scan, const ConversionOptions& options);

}  // namespace plyswap::conversion
