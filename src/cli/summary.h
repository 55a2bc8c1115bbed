// The line a terminal user sees for each file converted:
// "scan.ply: big-endian to little-endian, 35,947 vertex and 69,451 face
// records, 1.2 MB".
#pragma once

#include <cstdint>
#include <string>

#include "conversion/conversion_options.h"
#include "conversion/record_layout.h"

namespace plyswap::app::convert {

// 35947 as "35,947".
std::string with_thousands(std::uint64_t number);

std::string conversion_summary(const std::string& name, conversion::ByteOrder from,
                               const conversion::RecordLayout& layout, std::uint64_t bytes);

// For a file already in the order asked for: "scan.ply: already
// little-endian, copied unchanged" (or "left as it is" in place).
std::string unchanged_summary(const std::string& name, conversion::ByteOrder order, bool in_place);

}  // namespace plyswap::app::convert
