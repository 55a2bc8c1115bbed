#include "platform/arithmetic_fault.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace plyswap::platform {

namespace {

// Pipes between the handler and the watcher thread: the handler writes a
// fault, the watcher writes when it has acted on it. Write and read are
// among the few calls a signal handler may make.
int fault_pipe[2] = {-1, -1};
int done_pipe[2] = {-1, -1};
std::function<void()> fault_callback;
struct sigaction previous_action {};

constexpr char fault_byte = 1;
constexpr char stop_byte = 0;

void on_arithmetic_fault(int, siginfo_t* info, void*) {
    const int saved_errno = errno;
    char byte = fault_byte;
    while (::write(fault_pipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
    while (::read(done_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    // A fault of the instruction itself would come again as soon as this
    // returns: the default action ends the process instead.
    if (info != nullptr && info->si_code > 0) {
        ::signal(SIGFPE, SIG_DFL);
    }
    errno = saved_errno;
}

void watch_faults() {
    for (;;) {
        char byte = stop_byte;
        const ssize_t got = ::read(fault_pipe[0], &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || byte == stop_byte) {
            return;
        }
        fault_callback();
        while (::write(done_pipe[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace

ArithmeticFaultHandler::ArithmeticFaultHandler(std::function<void()> on_fault) {
    fault_callback = std::move(on_fault);
    ::pipe2(fault_pipe, O_CLOEXEC);
    ::pipe2(done_pipe, O_CLOEXEC);
    watcher_ = std::thread(watch_faults);
    struct sigaction action {};
    action.sa_sigaction = on_arithmetic_fault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGFPE, &action, &previous_action);
}

ArithmeticFaultHandler::~ArithmeticFaultHandler() {
    ::sigaction(SIGFPE, &previous_action, nullptr);
    const char byte = stop_byte;
    while (::write(fault_pipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
    for (int* pipe : {fault_pipe, done_pipe}) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        pipe[0] = pipe[1] = -1;
    }
    fault_callback = nullptr;
}

}  // namespace plyswap::platform
