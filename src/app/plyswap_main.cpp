// plyswap: the desktop program. The window thread (this one) makes the
// program's parts, starts the program and display threads, then opens the
// console window and runs its event loop for good; the process ends through
// the program's shutdown. Without an X display it says so, and how to run
// it anyway, before anything starts.
#include <cstdio>

#include "app/assembly.h"
#include "platform/gui/glut_window.h"
#include "platform/gui/sdl_message_box.h"
#include "platform/gui/x11_keys.h"
#include "platform/posix_file.h"
#include "platform/program_folder.h"
#include "platform/system_clock.h"
#include "platform/system_process.h"

namespace {

constexpr int no_display_status = 1;
constexpr const char* no_display_message =
    "plyswap: no X display (DISPLAY is not set or cannot be opened).\n"
    "To run it on a virtual display:\n"
    "    Xvfb :1 -screen 0 1280x1024x24 & DISPLAY=:1 plyswap\n"
    "To run the same program from a script, without a display: plyswap-headless\n";

}  // namespace

int main() {
    using namespace plyswap;
    // The lock and modifier keys as they stand now, on a connection of its
    // own: the first part that needs the display, so the one that finds
    // there is none (the window library would end the process silently).
    platform::gui::X11Keys keys;
    if (!keys.connected()) {
        std::fputs(no_display_message, stderr);
        return no_display_status;
    }
    platform::enter_program_folder();
    platform::PosixFileSystem file_system;
    platform::gui::SdlMessageBox box;
    platform::SystemClock clock;
    platform::SystemProcess process;
    platform::gui::GlutWindow window(keys, box, process);
    app::Assembly parts({file_system, box, clock, process, window});
    parts.keyboard.set_modifiers(keys.modifiers_at_start());

    parts.start();
    window.open({
        [&parts](const platform::KeyEvent& event) { parts.keyboard.handle(event); },
        [&parts] { parts.program.request_close(); },
        [&parts] { return parts.runtime.flags().suspended.load(); },
    });
    window.run();
}
