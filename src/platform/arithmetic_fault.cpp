#include "platform/arithmetic_fault.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace plyswap::platform {

namespace {

// The pipe ends of the handler installed last, which the signal handler
// uses. Write and read are among the few calls a signal handler may make.
volatile sig_atomic_t active_fault_write = -1;
volatile sig_atomic_t active_done_read = -1;

constexpr char fault_byte = 1;
constexpr char stop_byte = 0;

void on_arithmetic_fault(int, siginfo_t* info, void*) {
    const int saved_errno = errno;
    char byte = fault_byte;
    while (::write(active_fault_write, &byte, 1) < 0 && errno == EINTR) {
    }
    while (::read(active_done_read, &byte, 1) < 0 && errno == EINTR) {
    }
    // A fault of the instruction itself would come again as soon as this
    // returns: the default action ends the process instead.
    if (info != nullptr && info->si_code > 0) {
        ::signal(SIGFPE, SIG_DFL);
    }
    errno = saved_errno;
}

void watch_faults(int fault_read, int done_write, const std::function<void()>& on_fault) {
    for (;;) {
        char byte = stop_byte;
        const ssize_t got = ::read(fault_read, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || byte == stop_byte) {
            return;
        }
        on_fault();
        while (::write(done_write, &byte, 1) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace

ArithmeticFaultHandler::ArithmeticFaultHandler(std::function<void()> on_fault)
    : on_fault_(std::move(on_fault)) {
    // Without its pipes the handler could neither report a fault nor wait
    // for it to be acted on.
    if (::pipe2(fault_pipe_, O_CLOEXEC) != 0 || ::pipe2(done_pipe_, O_CLOEXEC) != 0) {
        const int error = errno;
        close_pipes();
        throw std::system_error(error, std::generic_category(), "arithmetic fault pipes");
    }
    watcher_ = std::thread(watch_faults, fault_pipe_[0], done_pipe_[1], std::cref(on_fault_));
    previous_fault_write_ = active_fault_write;
    previous_done_read_ = active_done_read;
    active_fault_write = fault_pipe_[1];
    active_done_read = done_pipe_[0];
    struct sigaction action {};
    action.sa_sigaction = on_arithmetic_fault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGFPE, &action, &previous_action_);
}

ArithmeticFaultHandler::~ArithmeticFaultHandler() {
    ::sigaction(SIGFPE, &previous_action_, nullptr);
    active_fault_write = previous_fault_write_;
    active_done_read = previous_done_read_;
    const char byte = stop_byte;
    while (::write(fault_pipe_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
    close_pipes();
}

void ArithmeticFaultHandler::close_pipes() {
    for (int* pipe : {fault_pipe_, done_pipe_}) {
        for (int i = 0; i < 2; ++i) {
            if (pipe[i] >= 0) {
                ::close(pipe[i]);
            }
        }
    }
}

}  // namespace plyswap::platform
