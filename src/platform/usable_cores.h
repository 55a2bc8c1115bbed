// How many processors this process may run on (its CPU affinity), which
// can be fewer than the machine has.
#pragma once

namespace plyswap::platform {

// At least 1.
unsigned usable_cores();

}  // namespace plyswap::platform
