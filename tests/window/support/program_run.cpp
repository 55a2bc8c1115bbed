#include "window/support/program_run.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "window/support/keys.h"
#include "window/support/window_watch.h"

namespace plyswap::window_test {

ProgramRun::ProgramRun(const std::string& display, const std::string& working_dir,
                       const std::string& program, const std::vector<std::string>& args)
    : display_(display) {
    std::string path = "/tmp/plyswap-window-output-XXXXXX";
    // mkstemp writes the chosen name into `path` in place, so the path is copied to the member
    // only afterwards.
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        throw std::runtime_error(std::string("mkstemp: ") + std::strerror(errno));
    }
    output_path_ = path;
    // Processes the program forks are handed to this process when it ends,
    // rather than to init, so the destructor can reap them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    try {
        // Must come before spawn: a window listed after the start could be the program's own, and
        // find_window would then ignore it.
        windows_before_ = visible_windows_named(display, "Untitled");
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = spawn(argv, environment_with_display(display), working_dir, -1, fd, fd);
    } catch (...) {
        ::close(fd);
        ::unlink(output_path_.c_str());
        // The destructor does not run for an object whose constructor throws, so the file and
        // descriptor are released here.
        throw;
    }
    ::close(fd);
}

ProgramRun::~ProgramRun() {
    // The group outlives a program that ended while a process it forked runs.
    ::kill(-pid_, SIGKILL);
    // A set `status_` means wait_exit has already reaped the program. Otherwise the wait may
    // block, but the kill above ends it.
    if (!status_) {
        int raw = 0;
        while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
    }
    // The program's own children come to this process once the program has
    // gone (it is their subreaper); reaped here, they leave no zombies.
    poll_until(
        [&] {
            int raw = 0;
            pid_t reaped = 0;
            // The negative pid selects children in the program's group. A result of 0 means some
            // are still ending, so the poll goes on; ECHILD means none are left.
            while ((reaped = ::waitpid(-pid_, &raw, WNOHANG)) > 0) {
            }
            return reaped < 0 && errno == ECHILD;
        },
        milliseconds(5000), milliseconds(10));
    ::unlink(output_path_.c_str());
}

std::optional<ExitStatus> ProgramRun::wait_exit(milliseconds within) {
    poll_until(
        [&] {
            if (!status_) {
                int raw = 0;
                if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                    // Kept because a pid can be reaped only once; later calls return this value
                    // without calling waitpid.
                    status_ = exit_status_from_wait(raw);
                }
            }
            return status_.has_value();
        },
        within, milliseconds(10));
    return status_;
}

std::vector<XWindow> visible_windows_named(const std::string& display, const std::string& name) {
    // xdotool takes a regular expression; the name is matched whole.
    std::string pattern = "^";
    for (char c : name) {
        if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) {
            pattern += '\\';
        }
        pattern += c;
    }
    pattern += "$";
    return shown_windows_among(display, [&] {
        // Status 1 only says that nothing matched.
        const CommandResult found =
            run_command({"xdotool", "search", "--onlyvisible", "--name", pattern}, display);
        std::vector<unsigned long> ids;
        std::istringstream lines(found.out);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) {
                ids.push_back(std::stoul(line));
            }
        }
        return ids;
    });
}

XWindow ProgramRun::find_window(milliseconds within) {
    std::vector<XWindow> windows;
    const bool one = poll_until(
        [&] {
            windows = visible_windows_named(display_, "Untitled");
            // By life, not id alone: a window shown before the program
            // started (the last test's, not gone yet) may have gone since,
            // and the program's window been given its id.
            std::erase_if(windows, [&](const XWindow& window) {
                return std::find(windows_before_.begin(), windows_before_.end(), window) !=
                       windows_before_.end();
            });
            return windows.size() == 1 || wait_exit(milliseconds(0)).has_value();
        },
        within, milliseconds(50));
    if (one && windows.size() == 1 && !status_) {
        move(windows.front(), 0, 0);
        return windows.front();
    }
    std::string reason = status_ ? "the program ended (" + status_->describe() + ")"
                                 : std::to_string(windows.size()) + " new windows named Untitled";
    throw std::runtime_error("no window \"Untitled\" on " + display_ + ": " + reason +
                             "; the program printed: " + output());
}

// Opens the file anew on each call, so it can be used while the program is still writing. A file
// that cannot be opened gives an empty string.
std::string ProgramRun::output() const {
    std::ifstream file(output_path_, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace plyswap::window_test
