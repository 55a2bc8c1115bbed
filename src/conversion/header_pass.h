// The header pass: copies the header from the input to the output one byte
// at a time, replaces line 2 by the format line of the opposite byte order,
// collects the vertex and face counts and the layout, and stops just past
// the "end_header" line.
#pragma once

#include "conversion/conversion_io.h"
#include "conversion/conversion_options.h"
#include "conversion/conversion_state.h"
#include "files/runtime.h"

namespace plyswap::conversion {

enum class HeaderResult {
    accepted,           // reached "end_header"
    not_ply,            // line 1 is not "ply"
    no_end_header,      // the input ended inside the header
    empty_input,        // the input has no byte at all
    ascii_format,       // line 2 declares text data
    not_binary_format,  // line 2 is no binary format line
};

// With block transfers, the header past its format line moves in blocks
// while nothing else needs attention, with the same result.
HeaderResult header_pass(ConversionState& state, ConversionIo& io, files::Runtime& runtime,
                         const ConversionOptions& options);

}  // namespace plyswap::conversion
