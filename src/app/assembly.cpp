/*
 * Builds the parts in the order the class declares them, each over those before it, and gives the
 * program the routine to run.
 */
#include "app/assembly.h"

#include "window_tool/main_routine.h"

namespace plyswap::app {

// The capture binds to the window itself, not to platform, so the callback stays usable after the
// PlatformParts passed in is gone.
Assembly::Assembly(const PlatformParts& platform)
    : runtime(platform.message_box, platform.clock, platform.process),
      channels(platform.file_system, runtime),
      console(runtime, platform.clock),
      keyboard(runtime.flags(), keys, [&window = platform.window] { window.next_presentation(); }),
      line_input(console, keys, runtime, platform.clock),
      program({runtime, console, keys, keyboard, platform.window, platform.clock, platform.process,
               [this] { channels.close_all_channels(); }}) {}

void Assembly::start() {
    program.start([this] {
        window_tool::main_routine(
            {console, line_input, channels, runtime, [this] { program.end_program(); }});
    });
}

}  // namespace plyswap::app
