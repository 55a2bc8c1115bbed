// Test stand-ins for the platform's message box, clock and process control.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/process_control.h"
#include "runtime/runtime.h"

namespace plyswap::testing {

struct ShownBox {
    std::string caption;
    std::string text;
    platform::BoxButtons buttons;
};

// Answers boxes from a queue and keeps every box shown.
class ScriptedMessageBox final : public platform::MessageBox {
public:
    platform::BoxAnswer show(const std::string& caption, const std::string& text,
                             platform::BoxButtons buttons) override;
    void queue(platform::BoxAnswer answer) { answers_.push_back(answer); }
    // Answer given once the queue is used up.
    void set_default_answer(platform::BoxAnswer answer) { default_answer_ = answer; }
    const std::vector<ShownBox>& shown() const { return shown_; }
    // Also prints each box as "caption|text" to stderr, for tests that can
    // only watch the output of a process that ended.
    void set_echo_to_stderr(bool echo) { echo_to_stderr_ = echo; }

private:
    bool echo_to_stderr_ = false;
    std::deque<platform::BoxAnswer> answers_;
    platform::BoxAnswer default_answer_ = platform::BoxAnswer::no;
    std::vector<ShownBox> shown_;
};

// Counts sleeps and runs a hook at each, so a test can play the other threads.
class FakeClock final : public platform::Clock {
public:
    void sleep_ms(unsigned milliseconds) override;
    void set_hook(std::function<void(unsigned)> hook) { hook_ = std::move(hook); }
    unsigned long long total_ms() const { return total_ms_; }
    unsigned long long sleeps() const { return sleeps_; }

private:
    std::function<void(unsigned)> hook_;
    unsigned long long total_ms_ = 0;
    unsigned long long sleeps_ = 0;
};

struct ProcessExited {
    int status;
};
struct ProgramParked {};

// Throws instead of ending the process or parking the thread.
class FakeProcess final : public platform::ProcessControl {
public:
    [[noreturn]] void exit_process(int status) override { throw ProcessExited{status}; }
    [[noreturn]] void park_forever() override { throw ProgramParked{}; }
};

// A runtime wired to the fakes. Its clock plays the display thread's
// shutdown: once the program thread has halted, the stop request follows.
struct TestRuntime {
    TestRuntime();
    ScriptedMessageBox box;
    FakeClock clock;
    FakeProcess process;
    runtime::Runtime runtime{box, clock, process};
};

}  // namespace plyswap::testing
