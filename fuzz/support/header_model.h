// What the header pass must do with an input, worked out line by line from
// the header's rules alone: copy every byte up to and including the line
// feed of the "end_header" line, line 2 replaced by the other byte order's
// format line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/overlay_file.h"

namespace plyswap::fuzz {

enum class HeaderEnd {
    accepted,
    not_ply,
    no_end_header,
    empty_input,
    ascii_format,
    not_binary_format,
};

struct HeaderModel {
    HeaderEnd end = HeaderEnd::empty_input;
    // The header as it stands in the output, up to where the next byte goes.
    Bytes header;
    // Input bytes the pass takes.
    std::size_t input_bytes = 0;
    // The whole output file after the pass: the header, and past it whatever
    // a longer line 2 left before it was written over.
    OverlayFile file;
};

HeaderModel model_header(std::span<const std::uint8_t> input);

}  // namespace plyswap::fuzz
