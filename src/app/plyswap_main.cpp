// plyswap: the desktop program. The window thread (this one) makes the
// program's parts, starts the program and display threads, then opens the
// console window and runs its event loop for good; the process ends through
// the program's shutdown.
#include "app/assembly.h"
#include "platform/gui/glut_window.h"
#include "platform/gui/sdl_message_box.h"
#include "platform/gui/x11_keys.h"
#include "platform/posix_file.h"
#include "platform/program_folder.h"
#include "platform/system_clock.h"
#include "platform/system_process.h"

int main() {
    using namespace plyswap;
    platform::enter_program_folder();
    platform::PosixFileSystem file_system;
    platform::gui::SdlMessageBox box;
    platform::SystemClock clock;
    platform::SystemProcess process;
    // The lock and modifier keys as they stand now.
    platform::gui::X11Keys keys;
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
