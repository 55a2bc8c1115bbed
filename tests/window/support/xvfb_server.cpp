#include "window/support/xvfb_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "window/support/window_watch.h"

namespace plyswap::window_test {

namespace {

using Clock = std::chrono::steady_clock;

// A display number is taken when its socket or its lock file exists, even if
// the server behind it has gone: Xvfb itself would refuse the number then.
bool display_taken(int number) {
    const std::string n = std::to_string(number);
    return std::filesystem::exists("/tmp/.X11-unix/X" + n) ||
           std::filesystem::exists("/tmp/.X" + n + "-lock");
}

// ":N", appended rather than written as ":" + std::to_string(number): for
// that, GCC 12 at -O3 warns of a copy that may overlap, a known false
// positive of its -Wrestrict on std::string.
std::string display_name(int number) {
    std::string name = ":";
    name += std::to_string(number);
    return name;
}

void kill_and_reap(pid_t pid) {
    ::kill(pid, SIGTERM);
    int raw = 0;
    // Xvfb ends at once on SIGTERM; a server that does not is killed outright.
    const bool ended = poll_until([&] { return ::waitpid(pid, &raw, WNOHANG) == pid; },
                                  milliseconds(5000), milliseconds(10));
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
    }
}

constexpr int first_display = 90;
constexpr int last_display = 189;

}  // namespace

XvfbServer::XvfbServer(milliseconds ready_within) {
    const Clock::time_point deadline = Clock::now() + ready_within;
    std::string failures;
    // Another process may take the same number between the check and the
    // start; Xvfb then ends at once and the next number is tried.
    for (int number = first_display; number <= last_display && Clock::now() < deadline; ++number) {
        if (display_taken(number)) {
            continue;
        }
        const std::string display = display_name(number);
        // Without -noreset the server starts anew whenever its last client
        // goes, and a client connecting meanwhile is refused.
        const pid_t pid =
            spawn({"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                  environment_with_display(""), "", -1, -1, -1);
        bool died = false;
        const bool ready = poll_until(
            [&] {
                int raw = 0;
                if (::waitpid(pid, &raw, WNOHANG) == pid) {
                    died = true;
                    return true;
                }
                return run_command({"xdpyinfo", "-display", display}, "", milliseconds(30000)).ok();
            },
            std::chrono::duration_cast<milliseconds>(deadline - Clock::now()), milliseconds(100));
        if (ready && !died) {
            pid_ = pid;
            display_ = display;
            try {
                watch_ = std::make_unique<WindowWatch>(display);
            } catch (...) {
                kill_and_reap(pid);
                throw;
            }
            return;
        }
        if (died) {
            failures += " " + display + " (server ended at start)";
            continue;
        }
        kill_and_reap(pid);
        failures += " " + display + " (no answer)";
    }
    throw std::runtime_error("Xvfb did not start on any display:" + failures);
}

XvfbServer::~XvfbServer() {
    // Closed while the server still runs: Xlib ends the process on a
    // connection the server dropped.
    watch_.reset();
    if (pid_ > 0) {
        kill_and_reap(pid_);
    }
}

const XvfbServer& shared_xvfb() {
    // Built on first use and destroyed when the process exits, after the
    // last test; a crashed test process takes the server with it (see spawn).
    static const std::unique_ptr<XvfbServer> server = std::make_unique<XvfbServer>();
    return *server;
}

std::string unused_display() {
    for (int number = last_display + 10; number < 1000; ++number) {
        if (!display_taken(number)) {
            return display_name(number);
        }
    }
    throw std::runtime_error("every display number from 199 to 999 is taken");
}

}  // namespace plyswap::window_test
