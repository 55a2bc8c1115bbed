// plyswap-headless: the whole program with the null window, driven by a
// script read from standard input (see app/headless/script.h and the
// README). Prints the final page to standard output and every dialog to
// standard error, and exits with the program's status; 3 when the script
// ends it at the final wait, 124 when the script is used up and the program
// has not ended within 10 s, 1 when a wait times out, 2 for a line that is
// no event.
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "app/assembly.h"
#include "app/headless/headless_box.h"
#include "app/headless/holding_file_system.h"
#include "app/headless/runner_process.h"
#include "app/headless/script.h"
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
constexpr int status_at_final_wait = 3;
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
void deliver(app::Assembly& parts, const platform::KeyEvent& key) {
    while (!parts.keys.empty()) {
        std::this_thread::sleep_for(poll);
    }
    parts.keyboard.handle(key);
}

// Polls until `condition` holds; past the wait limit the run ends with the
// page and status 1, after saying what did not happen.
void wait_until(app::Assembly& parts, int line, const std::string& what,
                const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + wait_limit;
    while (!condition()) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "plyswap-headless: line %d: %s not seen in 60 s\n", line,
                         what.c_str());
            headless::print_page_and_exit(&parts.console, status_wait_timed_out);
        }
        std::this_thread::sleep_for(poll);
    }
}

}  // namespace

int main() {
    platform::enter_program_folder();
    platform::PosixFileSystem real_files;
    headless::HoldingFileSystem file_system(real_files);
    headless::HeadlessBox box;
    platform::SystemClock clock;
    headless::RunnerProcess process;
    platform::NullWindow window;
    app::Assembly parts({file_system, box, clock, process, window});
    process.set_console(&parts.console);
    parts.start();

    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        std::string error;
        const auto event = headless::parse_script_line(line, error);
        if (!event) {
            std::fprintf(stderr, "plyswap-headless: line %d: %s\n", number, error.c_str());
            headless::print_page_and_exit(&parts.console, status_bad_script);
        }
        if (event->kind == headless::ScriptEvent::Kind::keys && event->keys.empty()) {
            continue;  // an empty line or a comment
        }
        switch (event->kind) {
            case headless::ScriptEvent::Kind::keys:
                for (const auto& key : event->keys) {
                    deliver(parts, key);
                }
                break;
            case headless::ScriptEvent::Kind::close:
                parts.program.request_close();
                break;
            case headless::ScriptEvent::Kind::answer:
                box.queue_answer(event->answer_yes);
                break;
            case headless::ScriptEvent::Kind::wait:
                wait_until(parts, number, "'" + event->text + "'",
                           [&] { return page_shows(parts.console, event->text); });
                break;
            case headless::ScriptEvent::Kind::hold_next_write:
                file_system.arm();
                break;
            case headless::ScriptEvent::Kind::expect_write_held:
                if (!file_system.wait_until_reached(Clock::now() + wait_limit)) {
                    std::fprintf(stderr, "plyswap-headless: line %d: no block write in 60 s\n",
                                 number);
                    headless::print_page_and_exit(&parts.console, status_wait_timed_out);
                }
                break;
            case headless::ScriptEvent::Kind::release_write:
                file_system.release();
                break;
            case headless::ScriptEvent::Kind::expect_held:
                wait_until(parts, number, "a pause holding the program",
                           [&] { return parts.runtime.held_by_pause(); });
                break;
            case headless::ScriptEvent::Kind::expect_final_wait: {
                // A look at the buffer that began after every key was given
                // found it empty: only a new key can end the wait now.
                const std::uint64_t looks = parts.program.final_wait_looks();
                wait_until(parts, number, "the final wait", [&] {
                    return parts.program.final_wait_looks() >= looks + 2 && parts.keys.empty();
                });
                headless::print_page_and_exit(&parts.console, status_at_final_wait);
            }
        }
    }
    file_system.release();
    // The script is used up: the program ends by itself, or not within 10 s.
    std::this_thread::sleep_for(end_limit);
    std::fprintf(stderr, "plyswap-headless: the program did not end within 10 s of the script\n");
    headless::print_page_and_exit(&parts.console, status_did_not_end);
}
