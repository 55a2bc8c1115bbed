// What the command line takes of the streamed walks, in one place: one file
// streamed into another in any encoding (the request, the run and its
// report, where an input cut short left the walk), several files merged
// into one, and helper threads started where the system allows.
#pragma once

#include "codec/record_walk.h"
#include "stream/helper_thread.h"
#include "stream/merge.h"
#include "stream/stream_conversion.h"

namespace plyswap::stream {

using codec::WalkCut;

}  // namespace plyswap::stream
