// The scalar loops of the checker's first pass: one column of a piece's
// records tested at a time, a count against the first record's, a float for
// being finite, an index for lying below the vertices.
#pragma once

#include <cstddef>
#include <cstdint>

#include "check/uniform_plan.h"

namespace plyswap::check {

// Whether the column passes in each of `count` records `stride` bytes apart
// from `records`; `reverse` when the file's byte order is not the machine's.
bool column_passes(const Column& column, const std::uint8_t* records, std::int64_t count,
                   std::size_t stride, bool reverse, std::uint64_t vertices);

}  // namespace plyswap::check
