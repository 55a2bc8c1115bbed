// The real process control: exit ends the process, parking sleeps for good.
#pragma once

#include "platform/process_control.h"

namespace plyswap::platform {

class SystemProcess final : public ProcessControl {
public:
    [[noreturn]] void exit_process(int status) override;
    [[noreturn]] void park_forever() override;
};

}  // namespace plyswap::platform
