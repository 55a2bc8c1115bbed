// plyswap-headless: the whole program with the null window, driven by a
// script read from standard input (see app/headless/script.h and the
// README). Prints the final page to standard output and every dialog to
// standard error, and exits with the program's status; 124 when the script
// is used up and the program has not ended within 10 s, 1 when a wait times
// out, 2 for a line that is no event.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "app/headless/headless_box.h"
#include "app/headless/runner_process.h"
#include "app/headless/script.h"
#include "console/program.h"
#include "conversion/main_routine.h"
#include "platform/posix_file.h"
#include "platform/program_folder.h"
#include "platform/system_clock.h"

namespace {

using namespace plyswap;
using Clock = std::chrono::steady_clock;

constexpr auto wait_limit = std::chrono::seconds(60);
constexpr auto end_limit = std::chrono::seconds(10);
constexpr auto poll = std::chrono::milliseconds(1);
constexpr int status_wait_timed_out = 1;
constexpr int status_bad_script = 2;
constexpr int status_did_not_end = 124;

bool page_shows(const console::Console& shown, const std::string& text) {
    const console::ConsoleState page = shown.snapshot();
    std::string all;
    for (int row = 1; row <= console::page_rows; ++row) {
        all += page.row_text(row);
    }
    return all.find(text) != std::string::npos;
}

// Delivers one key as the window would: when the keyboard buffer is empty.
void deliver(console::Program& program, const console::KeyEvent& key) {
    while (!program.keyboard_buffer().empty()) {
        std::this_thread::sleep_for(poll);
    }
    program.key_event(key);
}

}  // namespace

int main() {
    platform::enter_program_folder();
    platform::PosixFileSystem file_system;
    headless::HeadlessBox box;
    platform::SystemClock clock;
    headless::RunnerProcess process;
    platform::NullWindow window;
    console::Program program({file_system, box, clock, process, window});
    process.set_console(&program.console());
    program.start([](console::Program& running) { conversion::main_routine(running); });

    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        std::string error;
        const auto event = headless::parse_script_line(line, error);
        if (!event) {
            std::fprintf(stderr, "plyswap-headless: line %d: %s\n", number, error.c_str());
            headless::print_page_and_exit(&program.console(), status_bad_script);
        }
        switch (event->kind) {
            case headless::ScriptEvent::Kind::keys:
                for (const auto& key : event->keys) {
                    deliver(program, key);
                }
                break;
            case headless::ScriptEvent::Kind::close:
                program.request_close();
                break;
            case headless::ScriptEvent::Kind::answer:
                box.queue_answer(event->answer_yes);
                break;
            case headless::ScriptEvent::Kind::wait: {
                const auto deadline = Clock::now() + wait_limit;
                while (!page_shows(program.console(), event->text)) {
                    if (Clock::now() > deadline) {
                        std::fprintf(stderr, "plyswap-headless: line %d: '%s' not shown in 60 s\n",
                                     number, event->text.c_str());
                        headless::print_page_and_exit(&program.console(), status_wait_timed_out);
                    }
                    std::this_thread::sleep_for(poll);
                }
                break;
            }
        }
    }
    // The script is used up: the program ends by itself, or not within 10 s.
    std::this_thread::sleep_for(end_limit);
    std::fprintf(stderr, "plyswap-headless: the program did not end within 10 s of the script\n");
    headless::print_page_and_exit(&program.console(), status_did_not_end);
}
