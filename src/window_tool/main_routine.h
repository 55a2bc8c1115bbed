// The tool itself: the banner, the two file names asked at the "? " prompt,
// the echo row, the conversion and its messages, then the program end.
#pragma once

#include <functional>

#include "console/console.h"
#include "console/line_input.h"
#include "files/channels.h"
#include "runtime/runtime.h"

namespace plyswap::window_tool {

// The few things the routine uses.
struct RoutineParts {
    console::Console& console;          // printing
    console::LineInput& line_input;     // the names at the prompt
    files::Channels& channels;          // the two files
    runtime::Runtime& runtime;          // statement checks
    std::function<void()> end_program;  // never returns
};

// Runs on the program thread and ends in the program end; never returns.
[[noreturn]] void main_routine(const RoutineParts& parts);

}  // namespace plyswap::window_tool
