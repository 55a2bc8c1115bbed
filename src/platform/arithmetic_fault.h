// Turns the arithmetic-fault signal (SIGFPE) into a call on a thread of its
// own, so a division by zero is reported like any other runtime error. The
// signal handler itself only hands the fault over and waits: the call, which
// may show a message box and end the process, runs on a normal thread.
#pragma once

#include <signal.h>

#include <functional>
#include <thread>

namespace plyswap::platform {

// Installs the handler for as long as it lives and restores the previous one
// afterwards; throws std::system_error when its pipes cannot be made.
// Handlers nest: the one installed last takes the faults until it goes. The
// faulting thread waits in the handler until `on_fault` has returned; a fault
// of the instruction itself would come again, so after that the default
// action ends the process.
class ArithmeticFaultHandler {
public:
    explicit ArithmeticFaultHandler(std::function<void()> on_fault);
    ~ArithmeticFaultHandler();
    ArithmeticFaultHandler(const ArithmeticFaultHandler&) = delete;
    ArithmeticFaultHandler& operator=(const ArithmeticFaultHandler&) = delete;

private:
    void close_pipes();

    // The handler writes a fault into the first pipe; the watcher writes
    // into the second once it has acted on it.
    int fault_pipe_[2] = {-1, -1};
    int done_pipe_[2] = {-1, -1};
    std::function<void()> on_fault_;
    // What was installed before: restored when this one goes.
    struct sigaction previous_action_ {};
    int previous_fault_write_ = -1;
    int previous_done_read_ = -1;
    std::thread watcher_;
};

}  // namespace plyswap::platform
