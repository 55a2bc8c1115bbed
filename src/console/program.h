// The life of the process around the main routine: the program thread that
// runs it, the display thread that renders the page and watches for the end,
// the program end ("Press any key to continue") and the shutdown, which stops
// the program thread, closes every channel and ends the process with status 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/keyboard_buffer.h"
#include "console/line_input.h"
#include "console/renderer.h"
#include "files/channels.h"
#include "files/runtime.h"
#include "platform/console_window.h"
#include "platform/file.h"

namespace plyswap::console {

struct Platform {
    platform::FileSystem& file_system;
    platform::MessageBox& message_box;
    platform::Clock& clock;
    platform::ProcessControl& process;
    platform::ConsoleWindow& window;
};

class Program {
public:
    explicit Program(const Platform& platform);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts the program thread, which runs `main_routine`, then the display
    // thread. Neither is ever joined: the process ends around them.
    void start(std::function<void(Program&)> main_routine);

    // The window thread's side: key events and the close box.
    void key_event(const KeyEvent& event);
    void request_close() { close_request_.store(true); }

    // The main routine's last step: closes every channel, shows "Press any key
    // to continue" on row 25, waits for a key and ends the program.
    [[noreturn]] void end_program();

    // How often the final wait has found the keyboard buffer empty: once it
    // has done so twice after a key was given, that key will not end it.
    std::uint64_t final_wait_looks() const { return final_wait_looks_.load(); }

    files::Runtime& runtime() { return runtime_; }
    Console& console() { return console_; }
    const Console& console() const { return console_; }
    LineInput& line_input() { return line_input_; }
    files::Channels& channels() { return channels_; }
    KeyboardBuffer& keyboard_buffer() { return buffer_; }
    Keyboard& keyboard() { return keyboard_; }

private:
    void run_program_thread(const std::function<void(Program&)>& main_routine);
    [[noreturn]] void run_display_thread();
    [[noreturn]] void shutdown();

    Platform platform_;
    files::Runtime runtime_;
    Console console_;
    KeyboardBuffer buffer_;
    Keyboard keyboard_;
    LineInput line_input_;
    files::Channels channels_;
    Renderer renderer_;  // the display thread's own
    // Key events (window thread) and lock-state reports (display thread)
    // both change the keyboard's modifier and lock states.
    std::mutex keyboard_lock_;
    std::atomic<bool> close_request_{false};
    std::atomic<std::uint64_t> final_wait_looks_{0};
};

}  // namespace plyswap::console
