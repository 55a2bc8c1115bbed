#include "window/support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "window/support/window_watch.h"

namespace plyswap::window_test {

namespace {

using Clock = std::chrono::steady_clock;

// Whether a server answers on the display's socket: the abstract one, which
// servers of every process sharing this network namespace may hold whatever
// /tmp they see, or the one in /tmp.
bool display_answers(int number) {
    const std::string n = std::to_string(number);
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + n;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                                   (abstract ? 1 : 0));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool answered =
            fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (answered) {
            return true;
        }
    }
    return false;
}

// A display number is taken when its socket or its lock file exists, even if
// the server behind it has gone (Xvfb itself would refuse the number then),
// or when a server answers on it.
bool display_taken(int number) {
    const std::string n = std::to_string(number);
    return std::filesystem::exists("/tmp/.X11-unix/X" + n) ||
           std::filesystem::exists("/tmp/.X" + n + "-lock") || display_answers(number);
}

// The display number a starting server writes to `fd` once it accepts
// connections; none when it ends first or `deadline` passes.
std::optional<int> number_written(int fd, Clock::time_point deadline) {
    std::string text;
    while (Clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (::poll(&wait, 1, static_cast<int>(std::max<long>(left, 1))) <= 0) {
            continue;
        }
        char byte = 0;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got <= 0) {
            return std::nullopt;  // the server ended
        }
        if (byte == '\n') {
            return text.empty() ? std::nullopt : std::optional<int>(std::stoi(text));
        }
        text.push_back(byte);
    }
    return std::nullopt;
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

constexpr int unused_from = 199;

}  // namespace

XvfbServer::XvfbServer(milliseconds ready_within) {
    const Clock::time_point deadline = Clock::now() + ready_within;
    std::string failures;
    // The server picks the number itself, the first it can bind (its
    // socket, abstract or in /tmp, and its lock), and writes it once it
    // accepts connections: no other process's server can be taken for it.
    for (int attempt = 0; attempt < 3 && Clock::now() < deadline; ++attempt) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("Xvfb: no pipe for its display number");
        }
        // Without -noreset the server starts anew whenever its last client
        // goes, and a client connecting meanwhile is refused.
        const pid_t pid = spawn({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp", "-noreset"},
                                environment_with_display(""), "", -1, ends[1], -1);
        ::close(ends[1]);
        const std::optional<int> number = number_written(ends[0], deadline);
        ::close(ends[0]);
        if (number) {
            pid_ = pid;
            display_ = display_name(*number);
            try {
                watch_ = std::make_unique<WindowWatch>(display_);
            } catch (...) {
                kill_and_reap(pid);
                throw;
            }
            return;
        }
        kill_and_reap(pid);
        failures += " (attempt " + std::to_string(attempt + 1) + ": no display number written)";
    }
    throw std::runtime_error("Xvfb did not start:" + failures);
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
    for (int number = unused_from; number < 1000; ++number) {
        if (!display_taken(number)) {
            return display_name(number);
        }
    }
    throw std::runtime_error("every display number from 199 to 999 is taken");
}

}  // namespace plyswap::window_test
