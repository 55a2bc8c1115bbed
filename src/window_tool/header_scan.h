// The header read to its end before anything is written: line 1 checked,
// line 2 classified, the counts taken from the element lines' fixed columns
// and the declared layout from the element and property lines. Nothing is
// written, so a header refused here leaves the output as it was. The bytes
// move one at a time, or in blocks while nothing else needs attention, with
// the same result; memory stays bounded whatever the header holds.
#pragma once

#include "ply/layout_reader.h"
#include "runtime/runtime.h"
#include "window_tool/conversion_io.h"
#include "window_tool/conversion_options.h"
#include "window_tool/conversion_state.h"

namespace plyswap::window_tool {

enum class HeaderResult {
    accepted,           // reached "end_header"
    not_ply,            // line 1 is not "ply"
    no_end_header,      // the input ended inside the header
    empty_input,        // the input has no byte at all
    ascii_format,       // line 2 declares text data
    not_binary_format,  // line 2 is no binary format line
};

struct HeaderScan {
    HeaderResult result = HeaderResult::accepted;
    // Line 2 as a binary format line: where it begins and where the line
    // after it begins in the input (1-based), and the byte order it names.
    bool has_format_line = false;
    double format_line_end = 0;
    bool input_is_big_endian = false;
    // The input position of the first body byte.
    double body_start = 0;
    ply::LayoutReader layout;
};

// Reads from state.read_pos (1) on; leaves read_pos at the body's first
// byte, format_line_start at line 2's, the counts of the fixed columns in
// vertex_count and face_count, and line_no at the "end_header" line.
HeaderScan header_scan(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
                       const ConversionOptions& options);

}  // namespace plyswap::window_tool
