/*
 * Records what is asked of the platform and answers at once, with no dialog and no real waiting.
 * Boxes take queued answers in order, then the default; a sleep adds to the totals and runs the
 * hook, through which TestRuntime sets stop_request once halted is set.
 */
#include "support/fake_platform.h"

#include <cstdio>

namespace plyswap::testing {

platform::BoxAnswer ScriptedMessageBox::show(const std::string& caption, const std::string& text,
                                             platform::BoxButtons buttons) {
    shown_.push_back({caption, text, buttons});
    if (echo_to_stderr_) {
        std::fprintf(stderr, "%s|%s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
    }
    if (answers_.empty()) {
        return default_answer_;
    }
    const platform::BoxAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void FakeClock::sleep_ms(unsigned milliseconds) {
    total_ms_ += milliseconds;
    ++sleeps_;
    // Runs after counting, so the hook sees totals that include this sleep.
    if (hook_) {
        hook_(milliseconds);
    }
}

TestRuntime::TestRuntime() {
    clock.set_hook([this](unsigned) {
        auto& flags = runtime.flags();
        if (flags.halted.load() && !flags.stop_request.load()) {
            flags.stop_request.store(true);
        }
    });
}

}  // namespace plyswap::testing
