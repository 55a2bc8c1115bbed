/*
 * Starts child processes, feeds and drains their pipes, and turns the way they ended into a status
 * or an error text. run_command makes three pipes, has spawn fork the child into a process group
 * of its own, then moves data in one poll loop until the output is finished or the deadline
 * passes. The child must be waited for exactly once: either that loop collects it, or reap does
 * afterwards. poll_until stands apart as a plain retry loop for conditions.
 */
#include "window/support/command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace plyswap::window_test {

namespace {

using Clock = std::chrono::steady_clock;

// Setting the descriptor to -1 makes a second call harmless and lets poll skip the entry.
void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Both ends close on exec, so no other child inherits them.
void make_pipe(int ends[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    }
}

// How often a command still writing is looked at to see whether it ended.
constexpr long output_poll_ms = 20;

// Waits for `pid` until `deadline`; kills it there. Returns the status and
// whether the kill was needed.
std::pair<ExitStatus, bool> reap(pid_t pid, Clock::time_point deadline) {
    int raw = 0;
    for (;;) {
        // Looked at before the deadline is checked, so a child that has already ended reports its
        // own status even when time is up.
        const pid_t got = ::waitpid(pid, &raw, WNOHANG);
        if (got == pid) {
            return {exit_status_from_wait(raw), false};
        }
        if (got < 0 && errno != EINTR) {
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
        }
        if (Clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            // The negative pid above sends the kill to the child's whole group. This wait blocks
            // until the child is collected, and starts again when a signal interrupts it.
            while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
            }
            return {exit_status_from_wait(raw), true};
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
}

}  // namespace

std::string ExitStatus::describe() const {
    if (exited) {
        return "exit status " + std::to_string(code);
    }
    if (signal != 0) {
        return "killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
    }
    return "no exit status";
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
    return out << status.describe();
}

ExitStatus exit_status_from_wait(int raw) {
    if (WIFEXITED(raw)) {
        return exited_with(WEXITSTATUS(raw));
    }
    if (WIFSIGNALED(raw)) {
        return {false, -1, WTERMSIG(raw)};
    }
    // A raw value that is neither an exit nor a death by signal keeps the default status,
    // described as "no exit status".
    return {};
}

// For {"prog", "x"} with exit status 1 and "bad" on the error stream: "prog x: exit status 1; it
// printed: bad".
std::string CommandResult::describe(const std::vector<std::string>& argv) const {
    std::string text;
    for (const std::string& word : argv) {
        text += (text.empty() ? "" : " ") + word;
    }
    text += timed_out ? ": did not end in time" : ": " + status.describe();
    if (!err.empty()) {
        text += "; it printed: " + err;
    }
    return text;
}

std::vector<std::string> environment_with_display(const std::string& display) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // The "=" is part of the comparison, so a variable whose name merely begins with DISPLAY
        // is kept. With an empty `display` the child gets no such variable at all.
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0) {
            environment.emplace_back(*entry);
        }
    }
    if (!display.empty()) {
        environment.push_back("DISPLAY=" + display);
    }
    return environment;
}

// A negative descriptor connects that stream to /dev/null, and an empty `working_dir` keeps the
// current one. The caller has to wait for the returned pid. A failure after the fork, such as a
// program that is not found, shows up as exit status 127 and not as an exception.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& working_dir, int in_fd, int out_fd, int err_fd) {
    if (argv.empty()) {
        throw std::invalid_argument("spawn: no program given");
    }
    // Everything the child needs is built before fork: between fork and exec
    // only async-signal-safe calls are allowed.
    std::vector<char*> args;
    // The pointers borrow the strings of `argv` and `environment`, which outlive the fork; the
    // child works on its own copy of that memory.
    for (const std::string& word : argv) {
        args.push_back(const_cast<char*>(word.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) {
        throw std::runtime_error(std::string("open /dev/null: ") + std::strerror(errno));
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(null_fd);
        throw std::runtime_error(std::string("fork: ") + std::strerror(error));
    }
    // The child leaves this branch only through exec or _exit, so it never runs the parent's code
    // or exit handlers. It resets SIGPIPE because a signal ignored by the parent would stay
    // ignored across exec.
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would follow; the changed
        // parent pid reveals that case.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::signal(SIGPIPE, SIG_DFL);
        // The copies on 0, 1 and 2 do not inherit close-on-exec, so they survive exec while the
        // pipe ends they came from close.
        if (::dup2(in_fd >= 0 ? in_fd : null_fd, 0) < 0 ||
            ::dup2(out_fd >= 0 ? out_fd : null_fd, 1) < 0 ||
            ::dup2(err_fd >= 0 ? err_fd : null_fd, 2) < 0) {
            ::_exit(127);
        }
        if (!working_dir.empty() && ::chdir(working_dir.c_str()) != 0) {
            ::_exit(127);
        }
        ::execvpe(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    // Set from both sides, so the group exists before either goes on.
    ::setpgid(pid, pid);
    ::close(null_fd);
    return pid;
}

CommandResult run_command(const std::vector<std::string>& argv, const std::string& display,
                          milliseconds within, const std::string& input) {
    // A command that ends before reading all its input must not end this
    // process with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    // Taken before the start, so starting the command counts towards `within`.
    const Clock::time_point deadline = Clock::now() + within;
    int in[2];
    int out[2];
    int err[2];
    make_pipe(in);
    make_pipe(out);
    make_pipe(err);
    pid_t pid = -1;
    try {
        pid = spawn(argv, environment_with_display(display), "", in[0], out[1], err[1]);
    } catch (...) {
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            ::close(fd);
        }
        throw;
    }
    // While this process held the child's write ends, its reads could never reach end of file.
    close_fd(in[0]);
    close_fd(out[1]);
    close_fd(err[1]);
    if (input.empty()) {
        // With no input, the command sees end of file on its standard input at once. Otherwise
        // writes must not block, or both sides could wait on full pipes.
        close_fd(in[1]);
    } else {
        ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    }

    CommandResult result;
    std::size_t written = 0;
    char buffer[65536];
    // The output ends when the command has ended and its pipes are drained,
    // not only at end of file: a process this one forks without exec (the
    // message box library does, for each box) keeps copies of the pipes'
    // write ends for as long as it runs.
    std::optional<int> ended;
    while (out[0] >= 0 || err[0] >= 0) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            break;
        }
        if (!ended) {
            int raw = 0;
            // Checked before poll, so whatever the command wrote before it ended is already in the
            // pipes when the zero timeout below looks for it.
            if (::waitpid(pid, &raw, WNOHANG) == pid) {
                ended = raw;
                for (int fd : {out[0], err[0]}) {
                    if (fd >= 0) {
                        ::fcntl(fd, F_SETFL, O_NONBLOCK);
                    }
                }
            }
        }
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        // With 5 ms left the wait is 5 ms, with 500 ms left it is 20 ms.
        const int slice = ended ? 0 : static_cast<int>(std::min<long>(left, output_poll_ms));
        const int ready = ::poll(fds, 3, slice);
        if (ready == 0 && ended) {
            break;  // drained
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[2].revents != 0) {
            const ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            }
            if (n < 0 && errno != EAGAIN) {
                close_fd(in[1]);
            }
            // Closing after the last byte gives the command its end of file.
            if (written == input.size()) {
                close_fd(in[1]);
            }
        }
        for (int stream = 0; stream < 2; ++stream) {
            if (fds[stream].revents == 0) {
                continue;
            }
            const ssize_t n = ::read(fds[stream].fd, buffer, sizeof buffer);
            if (n > 0) {
                (stream == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                close_fd(stream == 0 ? out[0] : err[0]);
            }
        }
    }
    close_fd(in[1]);
    close_fd(out[0]);
    close_fd(err[0]);
    // A pid collected in the loop must not go to reap, whose waitpid would fail. Otherwise the
    // command closed its streams early or time ran out; in the second case reap kills it unless it
    // has just ended.
    if (ended) {
        result.status = exit_status_from_wait(*ended);
    } else {
        std::tie(result.status, result.timed_out) = reap(pid, deadline);
    }
    return result;
}

std::string checked_output(const std::vector<std::string>& argv, const std::string& display,
                           milliseconds within) {
    CommandResult result = run_command(argv, display, within);
    // On success the error stream's text is dropped; on failure it becomes part of the exception.
    if (!result.ok()) {
        throw std::runtime_error(result.describe(argv));
    }
    return std::move(result.out);
}

bool poll_until(const std::function<bool()>& done, milliseconds within, milliseconds every) {
    const Clock::time_point deadline = Clock::now() + within;
    for (;;) {
        // Tried before the time is checked, so `done` runs at least once even when `within` is
        // zero.
        if (done()) {
            return true;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return false;
        }
        // The last sleep is shortened to end at the deadline: 100 ms in steps of 30 sleeps about
        // 30, 30, 30 and 10, then tries once more.
        std::this_thread::sleep_for(std::min<Clock::duration>(every, deadline - now));
    }
}

}  // namespace plyswap::window_test
