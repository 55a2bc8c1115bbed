// The whole program, made and connected: the runtime every part reports to,
// the files, the console, the keyboard and line input, and the threads that
// run them, over the platform parts a program brings (files, message box,
// clock, process control, window). The window's key events go straight to
// the keyboard; the program thread runs the conversion's main routine.
#pragma once

#include "console/console.h"
#include "console/keyboard.h"
#include "console/keyboard_buffer.h"
#include "console/line_input.h"
#include "console/program.h"
#include "files/channels.h"
#include "platform/clock.h"
#include "platform/console_window.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "platform/process_control.h"
#include "runtime/runtime.h"

namespace plyswap::app {

struct PlatformParts {
    platform::FileSystem& file_system;
    platform::MessageBox& message_box;
    platform::Clock& clock;
    platform::ProcessControl& process;
    platform::ConsoleWindow& window;
};

class Assembly {
public:
    explicit Assembly(const PlatformParts& platform);
    Assembly(const Assembly&) = delete;
    Assembly& operator=(const Assembly&) = delete;

    // Starts the program thread, running the main routine, and the display
    // thread.
    void start();

    runtime::Runtime runtime;
    files::Channels channels;
    console::Console console;
    console::KeyboardBuffer keys;
    console::Keyboard keyboard;
    console::LineInput line_input;
    console::Program program;
};

}  // namespace plyswap::app
