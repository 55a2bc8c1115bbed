// The tool itself: the banner, the two file names asked at the "? " prompt,
// the echo row, the conversion and its messages, then the program end.
#pragma once

#include "console/program.h"

namespace plyswap::conversion {

// Runs on the program thread and ends in the program end; never returns.
[[noreturn]] void main_routine(console::Program& program);

}  // namespace plyswap::conversion
