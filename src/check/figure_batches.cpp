#include "check/figure_batches.h"

namespace plyswap::check {

stream::BatchedWalk with_room_for_figures(stream::BatchedWalk batching, std::size_t figures_bytes) {
    while (batching.helpers >= 2 &&
           stream::size_batches(batching).batches * figures_bytes > batch_figures_room) {
        --batching.helpers;
    }
    if (batching.helpers < 2) {
        batching.helpers = 0;  // one helper alone would only be waited for
    }
    return batching;
}

}  // namespace plyswap::check
