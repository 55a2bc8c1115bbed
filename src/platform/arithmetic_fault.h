// Turns the arithmetic-fault signal (SIGFPE) into a call on the faulting
// thread, so a division by zero is reported like any other runtime error.
#pragma once

#include <functional>

namespace plyswap::platform {

// Installs the handler for as long as it lives and restores the previous one
// afterwards. Only one may exist at a time.
class ArithmeticFaultHandler {
public:
    explicit ArithmeticFaultHandler(std::function<void()> on_fault);
    ~ArithmeticFaultHandler();
    ArithmeticFaultHandler(const ArithmeticFaultHandler&) = delete;
    ArithmeticFaultHandler& operator=(const ArithmeticFaultHandler&) = delete;
};

}  // namespace plyswap::platform
