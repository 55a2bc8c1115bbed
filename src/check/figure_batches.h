// The helpers a text check may have when it figures the values too: each
// batch of the helpers' ring gathers figures of its own, which for a header
// of very many properties come to much memory, so fewer helpers share the
// walk (fewer batches are in flight), or none when even the fewest batches'
// figures would not fit.
#pragma once

#include <cstddef>

#include "stream/shared_batches.h"

namespace plyswap::check {

// The memory all the batches' figures may take at once.
constexpr std::size_t batch_figures_room = std::size_t{4} << 20;

// `batching` with as many of its helpers as leave every batch room for
// `figures_bytes` of figures within batch_figures_room; no helpers when
// fewer than two would.
stream::BatchedWalk with_room_for_figures(stream::BatchedWalk batching, std::size_t figures_bytes);

}  // namespace plyswap::check
