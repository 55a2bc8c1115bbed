// Text as the bytes an output takes, and the text of a header's line end.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ply/header_reader.h"

namespace plyswap::stream {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view line_end_text(ply::LineEnding ending) {
    switch (ending) {
        case ply::LineEnding::crlf:
            return "\r\n";
        case ply::LineEnding::cr:
            return "\r";
        case ply::LineEnding::lf:
            break;
    }
    return "\n";
}

}  // namespace plyswap::stream
