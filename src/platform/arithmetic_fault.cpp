#include "platform/arithmetic_fault.h"

#include <signal.h>

#include <utility>

namespace plyswap::platform {

namespace {

std::function<void()> fault_callback;
struct sigaction previous_action {};

void on_arithmetic_fault(int, siginfo_t* info, void*) {
    if (fault_callback) {
        fault_callback();
    }
    // The callback is meant to end the process. If it returns after a fault
    // of the instruction itself, that instruction would run and fault again
    // for ever; let the default action end the process instead.
    if (info != nullptr && info->si_code > 0) {
        ::signal(SIGFPE, SIG_DFL);
    }
}

}  // namespace

ArithmeticFaultHandler::ArithmeticFaultHandler(std::function<void()> on_fault) {
    fault_callback = std::move(on_fault);
    struct sigaction action {};
    action.sa_sigaction = on_arithmetic_fault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGFPE, &action, &previous_action);
}

ArithmeticFaultHandler::~ArithmeticFaultHandler() {
    ::sigaction(SIGFPE, &previous_action, nullptr);
    fault_callback = nullptr;
}

}  // namespace plyswap::platform
