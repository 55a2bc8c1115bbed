#include "runtime/runtime.h"

#include <cstdlib>

#include "runtime/messages.h"

namespace plyswap::runtime {

namespace {
constexpr unsigned suspended_poll_ms = 10;
constexpr unsigned halted_poll_ms = 16;
}  // namespace

void Runtime::raise_error(std::int32_t code) {
    // Exhausted storage cannot be survived: tell the user and end at once,
    // whatever else is pending.
    if (const auto box = critical_box(code)) {
        box_.show(box->caption, box->text, platform::BoxButtons::ok);
        process_.exit_process(0);
    }
    if (error_pending()) {
        return;  // the first error of a statement is the one reported
    }
    if (code <= 0) {
        code = error_code::illegal_function_call;
    }
    flags_.pending_error.store(static_cast<std::uint32_t>(code));
    flags_.event_flag.store(1);
}

void Runtime::check_statement(std::uint32_t line) {
    flags_.event_flag.store(0);
    while (flags_.suspended.load() || flags_.stop_request.load()) {
        if (flags_.stop_request.load()) {
            halt_program_thread();
        }
        held_by_pause_.store(true);
        clock_.sleep_ms(suspended_poll_ms);
    }
    held_by_pause_.store(false);
    if (error_pending()) {
        flags_.error_line.store(line);
        run_error_dialog();
    }
}

void Runtime::run_error_dialog() {
    const auto code = static_cast<std::int32_t>(flags_.pending_error.load());
    const std::uint32_t line = flags_.error_line.load();
    const platform::BoxAnswer answer = box_.show(
        error_dialog_caption(code), error_dialog_text(code, line), platform::BoxButtons::yes_no);
    if (answer == platform::BoxAnswer::no || answer == platform::BoxAnswer::ok) {
        // Declined: the error stays pending and the shutdown ends the process.
        flags_.end_request.store(true);
        halt_program_thread();
    }
    // Yes, or a box that could not be shown: go on with the next statement.
    flags_.pending_error.store(0);
}

void Runtime::halt_program_thread() {
    flags_.halted.store(true);
    while (!flags_.stop_request.load()) {
        clock_.sleep_ms(halted_poll_ms);
    }
    process_.park_forever();
    // Not reached: the compiler cannot see through the virtual call that
    // parking never returns.
    std::abort();
}

}  // namespace plyswap::runtime
