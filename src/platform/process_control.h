// Ending the process and parking the program thread, replaceable in tests
// (a test version throws instead, so the test regains control).
#pragma once

namespace plyswap::platform {

class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    // Ends the whole process with this exit status.
    [[noreturn]] virtual void exit_process(int status) = 0;
    // Blocks the calling thread for good; the process ends around it.
    [[noreturn]] virtual void park_forever() = 0;
};

}  // namespace plyswap::platform
