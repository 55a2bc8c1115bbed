#include "console/program.h"

#include <cstdlib>
#include <thread>

#include "platform/arithmetic_fault.h"
#include "runtime/messages.h"
#include "values/numbers.h"

namespace plyswap::console {

namespace {

constexpr unsigned display_first_sleep_ms = 15;
constexpr unsigned display_second_sleep_ms = 1;
constexpr unsigned halted_poll_ms = 16;
constexpr unsigned final_key_poll_ms = 100;
constexpr int last_row = 25;
constexpr std::string_view press_any_key = "Press any key to continue";

}  // namespace

Program::Program(const ProgramParts& parts) : parts_(parts), renderer_(glyph_table()) {}

void Program::start(std::function<void()> main_routine) {
    // The lock states as they stand when the program starts.
    parts_.keyboard.set_lock_states(parts_.window.lock_states());
    std::thread([this, routine = std::move(main_routine)] {
        run_program_thread(routine);
    }).detach();
    std::thread([this] { run_display_thread(); }).detach();
}

void Program::run_program_thread(const std::function<void()>& main_routine) {
    values::set_floating_point_environment();
    // Lives as long as the thread, which never returns.
    const platform::ArithmeticFaultHandler fault_handler(
        [this] { parts_.runtime.raise_error(runtime::error_code::division_by_zero); });
    main_routine();
    // The main routine ends in end_program; should it ever return, end here.
    end_program();
}

void Program::end_program() {
    runtime::Runtime& runtime = parts_.runtime;
    parts_.close_all_files();
    parts_.console.set_print_region(last_row, last_row);
    parts_.console.print_newline();
    // Keys typed before the message do not count. They are drained before
    // the message can be seen, so a key pressed in answer to it is never
    // drained with them.
    parts_.console.print_text_then(press_any_key, [this, &runtime] {
        while (!read_key(parts_.keys, runtime, parts_.clock).empty()) {
            parts_.clock.sleep_ms(0);
        }
    });
    for (;;) {
        parts_.clock.sleep_ms(final_key_poll_ms);
        if (runtime.flags().stop_request.load()) {
            runtime.halt_program_thread();
        }
        if (!read_key(parts_.keys, runtime, parts_.clock).empty()) {
            break;
        }
        final_wait_looks_.fetch_add(1);
    }
    runtime.flags().end_request.store(true);
    runtime.halt_program_thread();
}

void Program::run_display_thread() {
    auto& flags = parts_.runtime.flags();
    platform::LockStates last_locks = parts_.window.lock_states();
    for (unsigned long pass = 0;; ++pass) {
        if (close_request_.load()) {
            shutdown();
        }
        parts_.clock.sleep_ms(display_first_sleep_ms);
        parts_.clock.sleep_ms(display_second_sleep_ms);
        if (flags.end_request.load()) {
            shutdown();
        }
        // Every second pass, beginning with the first, renders; the others
        // look at the lock keys.
        if (pass % 2 == 0) {
            if (renderer_.render_pass(parts_.console.snapshot())) {
                parts_.window.show(renderer_.picture());
            }
        } else {
            // Only a change the window reports is passed on, so lock keys
            // the keyboard followed from their own events stay as they are.
            const platform::LockStates locks = parts_.window.lock_states();
            if (locks != last_locks) {
                last_locks = locks;
                parts_.keyboard.report_lock_states(locks);
            }
        }
    }
}

void Program::shutdown() {
    auto& flags = parts_.runtime.flags();
    flags.stop_request.store(true);
    flags.event_flag.store(1);
    while (!flags.halted.load()) {
        parts_.clock.sleep_ms(halted_poll_ms);
    }
    // Does nothing while a declined error is still pending; the process end
    // releases the files then, and nothing written is held back.
    parts_.close_all_files();
    parts_.process.exit_process(0);
    std::abort();  // not reached: the exit above never returns
}

}  // namespace plyswap::console
