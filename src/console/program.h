// The life of the process around the main routine: the program thread that
// runs it, the display thread that renders the page and watches for the end,
// the program end ("Press any key to continue") and the shutdown, which stops
// the program thread, closes every file and ends the process with status 0.
// The parts it works with are made and connected by the application.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/keyboard_buffer.h"
#include "console/renderer.h"
#include "platform/clock.h"
#include "platform/console_window.h"
#include "platform/process_control.h"
#include "runtime/runtime.h"

namespace plyswap::console {

struct ProgramParts {
    runtime::Runtime& runtime;
    Console& console;
    KeyboardBuffer& keys;
    Keyboard& keyboard;  // told of the lock lights the display thread sees
    platform::ConsoleWindow& window;
    platform::Clock& clock;
    platform::ProcessControl& process;
    // Closes every open file: at the program end and in the shutdown.
    std::function<void()> close_all_files;
};

class Program {
public:
    explicit Program(const ProgramParts& parts);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts the program thread, which runs `main_routine`, then the display
    // thread. Neither is ever joined: the process ends around them.
    void start(std::function<void()> main_routine);

    // The window thread's side: the close box.
    void request_close() { close_request_.store(true); }

    // The main routine's last step: closes every file, shows "Press any key
    // to continue" on row 25, waits for a key and ends the program.
    [[noreturn]] void end_program();

    // How often the final wait has found the keyboard buffer empty: once it
    // has done so twice after a key was given, that key will not end it.
    std::uint64_t final_wait_looks() const { return final_wait_looks_.load(); }

private:
    void run_program_thread(const std::function<void()>& main_routine);
    [[noreturn]] void run_display_thread();
    [[noreturn]] void shutdown();

    ProgramParts parts_;
    Renderer renderer_;  // the display thread's own
    std::atomic<bool> close_request_{false};
    std::atomic<std::uint64_t> final_wait_looks_{0};
};

}  // namespace plyswap::console
