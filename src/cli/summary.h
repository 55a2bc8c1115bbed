// The line a terminal user sees for each file converted:
// "scan.ply: big-endian to little-endian, 35,947 vertex and 69,451 face
// records, 1.2 MB", with the bytes after the last record when there were
// some.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ply/header_reader.h"
#include "ply/record_layout.h"
#include "stream/stream.h"
#include "values/thousands.h"

namespace plyswap::cli {

using values::with_thousands;

// "big-endian", "little-endian" or "ASCII".
std::string encoding_name(ply::Encoding encoding);

std::string conversion_summary(const std::string& name, ply::Encoding from, ply::Encoding to,
                               const ply::RecordLayout& layout, std::uint64_t bytes,
                               std::uint64_t tail_bytes,
                               const std::optional<stream::WalkCut>& cut = std::nullopt);

// What a reshape changed, to follow the summary: ", 12 properties dropped,
// 2,000,000 values rounded to float"; empty when nothing did.
std::string reshape_summary(const stream::StreamReport& report);

// For a file already in the encoding asked for: "scan.ply: already
// little-endian, copied unchanged" (or "left as it is" in place).
std::string unchanged_summary(const std::string& name, ply::Encoding encoding, bool in_place);

}  // namespace plyswap::cli
