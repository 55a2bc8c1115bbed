// Runtime errors and statement checks. Failures are never thrown: an
// operation records a numbered error with raise_error and returns; the check
// after the statement shows it in the error dialog, where Yes goes on with the
// next statement and No ends the program. The check also holds the program
// while paused and halts it once a stop is requested.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/process_control.h"
#include "runtime/error_reporter.h"
#include "runtime/run_control.h"

namespace plyswap::runtime {

class Runtime final : public ErrorReporter {
public:
    Runtime(platform::MessageBox& box, platform::Clock& clock, platform::ProcessControl& process)
        : box_(box), clock_(clock), process_(process) {}

    RunControl& flags() { return flags_; }
    const RunControl& flags() const { return flags_; }

    // Critical codes (11, 257, 502 to 518) show their box at once and end the
    // process with status 0. Otherwise the first pending error stays; a code
    // of 0 or below becomes 5.
    void raise_error(std::int32_t code) override;

    bool error_pending() const { return flags_.pending_error.load() != 0; }
    // Whether a pause holds the program at a statement check right now.
    bool held_by_pause() const { return held_by_pause_.load(); }

    // The check that follows a statement with its fixed line number: holds
    // while suspended, halts on a stop request, shows a pending error.
    void check_statement(std::uint32_t line);

    // What the routine does after every statement: the check runs only when
    // the event flag says there is something to do.
    void after_statement(std::uint32_t line) {
        if (flags_.event_flag.load() != 0) {
            check_statement(line);
        }
    }

    // Marks the program thread halted, waits (16 ms polls) for the stop
    // request, then parks the thread for good.
    [[noreturn]] void halt_program_thread();

private:
    void run_error_dialog();

    RunControl flags_;
    std::atomic<bool> held_by_pause_{false};
    platform::MessageBox& box_;
    platform::Clock& clock_;
    platform::ProcessControl& process_;
};

}  // namespace plyswap::runtime
