// The X server the window tests run under: Xvfb on a free display number,
// one per test process, shared by every test of that process.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "window/support/command.h"

namespace plyswap::window_test {

class WindowWatch;

class XvfbServer {
public:
    // Starts `Xvfb -displayfd ... -screen 0 1280x1024x24 -nolisten tcp` on a
    // display number the server finds free itself and writes once it accepts
    // connections, then opens the display's window watch (window_watch.h),
    // before any program under test makes a window. Throws
    // std::runtime_error when no server starts within `ready_within`.
    explicit XvfbServer(milliseconds ready_within = milliseconds(30000));
    // Closes the window watch, kills the server and waits for it.
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // The display name children get as DISPLAY, such as ":90".
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::unique_ptr<WindowWatch> watch_;
};

// The server of this test process, started on the first call and killed when
// the process ends. Throws as XvfbServer does.
const XvfbServer& shared_xvfb();

// A display name no X server answers on (no socket, abstract or in /tmp,
// and no lock file), for starting a program that cannot open its display.
std::string unused_display();

}  // namespace plyswap::window_test
