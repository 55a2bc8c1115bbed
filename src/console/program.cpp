#include "console/program.h"

#include <cstdlib>
#include <thread>

#include "files/messages.h"
#include "platform/arithmetic_fault.h"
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

Program::Program(const Platform& platform)
    : platform_(platform),
      runtime_(platform.message_box, platform.clock, platform.process),
      console_(runtime_),
      keyboard_(runtime_.flags(), buffer_, [this] { platform_.window.next_presentation(); }),
      line_input_(console_, buffer_, runtime_),
      channels_(platform.file_system, runtime_),
      renderer_(glyph_table()) {}

void Program::start(std::function<void(Program&)> main_routine) {
    // The lock states as they stand when the program starts.
    keyboard_.set_lock_states(platform_.window.lock_states());
    std::thread([this, routine = std::move(main_routine)] {
        run_program_thread(routine);
    }).detach();
    std::thread([this] { run_display_thread(); }).detach();
}

void Program::key_event(const KeyEvent& event) {
    const std::lock_guard<std::mutex> guard(keyboard_lock_);
    keyboard_.handle(event);
}

void Program::run_program_thread(const std::function<void(Program&)>& main_routine) {
    values::set_floating_point_environment();
    // Lives as long as the thread, which never returns.
    const platform::ArithmeticFaultHandler fault_handler(
        [this] { runtime_.raise_error(files::error_code::division_by_zero); });
    main_routine(*this);
    // The main routine ends in end_program; should it ever return, end here.
    end_program();
}

void Program::end_program() {
    channels_.close_all_channels();
    console_.set_print_region(last_row, last_row);
    console_.print_newline();
    // Keys typed before the message do not count. They are drained before
    // the message can be seen, so a key pressed in answer to it is never
    // drained with them.
    console_.print_text_then(press_any_key, [this] {
        while (!read_key(buffer_, runtime_).empty()) {
            runtime_.clock().sleep_ms(0);
        }
    });
    for (;;) {
        runtime_.clock().sleep_ms(final_key_poll_ms);
        if (runtime_.flags().stop_request.load()) {
            runtime_.halt_program_thread();
        }
        if (!read_key(buffer_, runtime_).empty()) {
            break;
        }
        final_wait_looks_.fetch_add(1);
    }
    runtime_.flags().end_request.store(true);
    runtime_.halt_program_thread();
}

void Program::run_display_thread() {
    auto& flags = runtime_.flags();
    LockStates last_locks = platform_.window.lock_states();
    for (unsigned long pass = 0;; ++pass) {
        if (close_request_.load()) {
            shutdown();
        }
        platform_.clock.sleep_ms(display_first_sleep_ms);
        platform_.clock.sleep_ms(display_second_sleep_ms);
        if (flags.end_request.load()) {
            shutdown();
        }
        // Every second pass, beginning with the first, renders; the others
        // look at the lock keys.
        if (pass % 2 == 0) {
            if (renderer_.render_pass(console_.snapshot())) {
                platform_.window.show(renderer_.picture());
            }
        } else {
            // Only a change the window reports is passed on, so lock keys
            // the keyboard followed from their own events stay as they are.
            const LockStates locks = platform_.window.lock_states();
            if (locks != last_locks) {
                last_locks = locks;
                const std::lock_guard<std::mutex> guard(keyboard_lock_);
                keyboard_.report_lock_states(locks);
            }
        }
    }
}

void Program::shutdown() {
    auto& flags = runtime_.flags();
    flags.stop_request.store(true);
    flags.event_flag.store(1);
    while (!flags.halted.load()) {
        platform_.clock.sleep_ms(halted_poll_ms);
    }
    // Does nothing while a declined error is still pending; the process end
    // releases the files then, and nothing written is held back.
    channels_.close_all_channels();
    platform_.process.exit_process(0);
    std::abort();  // not reached: the exit above never returns
}

}  // namespace plyswap::console
