// The vector loops of the figures: a run of up to four 4-byte values (two
// of 8) side by side in every record taken with one 16-byte load a record,
// each lane keeping its own smallest, largest, sum and count of NaN or
// infinite values, where the processor has the instructions (SSE4.1); the
// scalar column loops take what they leave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/figure_columns.h"
#include "check/figures.h"

namespace plyswap::check {

// Whether the processor runs the vector loops; without them no run is made.
bool has_figure_runs();

// Adds the run's values in the records, from the first, that have 16 bytes
// to load from the run's first value (`reach` bytes may be read from
// `records` plus the run's offset) to `fields`, those of the element; how
// many records that was.
std::int64_t figure_run(const FigureRun& run, const std::uint8_t* records, std::size_t reach,
                        std::int64_t count, std::size_t stride, bool reverse,
                        std::int64_t first_record, std::vector<ValueFigures>& fields);

}  // namespace plyswap::check
