/*
 * Starts a program in a child process and collects its exit status and what it wrote. The
 * constructor forks, and the child points its standard streams at files, applies the limits asked
 * for and becomes the program. The parent then polls, either for a condition or for the end, by
 * the same time bound. Output passes through files in the command's own folder, so it can be read
 * while the program runs and never blocks it as a full pipe would. `result_` is set once wait()
 * has reaped the child, and later calls rely on it.
 */
#include "support/command_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace plyswap::testing {

namespace {

constexpr auto hang_bound = std::chrono::minutes(2);

}  // namespace

CommandOptions file_size_limited(std::uint64_t bytes, bool ignore_signal) {
    CommandOptions options;
    options.file_size_limit = bytes;
    options.ignore_file_size_signal = ignore_signal;
    return options;
}

StartedCommand::StartedCommand(const std::vector<std::string>& arguments,
                               const CommandOptions& options) {
    const std::string out = folder_ / "out";
    const std::string err = folder_ / "err";
    // These pointers borrow the strings in `arguments`, which outlive the fork. execv wants them
    // non-const and ended by a null pointer.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // A FIFO blocks here until the test opens its writing end.
        const int in_fd =
            ::open(options.standard_input.empty() ? "/dev/null" : options.standard_input.c_str(),
                   O_RDONLY);
        const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in_fd, 0);
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        // Set after the output files are opened, but it covers them as well: captured output past
        // the limit fails in the same way.
        if (options.file_size_limit) {
            // Either disposition is kept across exec.
            ::signal(SIGXFSZ, options.ignore_file_size_signal ? SIG_IGN : SIG_DFL);
            const rlimit limit{*options.file_size_limit, *options.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.memory_limit) {
            const rlimit limit{*options.memory_limit, *options.memory_limit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        // Comes after the opens above, so it does not affect the modes of the captured files.
        if (options.umask) {
            ::umask(*options.umask);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

StartedCommand::~StartedCommand() {
    // Once a result is stored the child is reaped and its number may belong to another process, so
    // it must not be signalled.
    if (!result_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
    }
}

void StartedCommand::send_signal(int signal_number) {
    ::kill(pid_, signal_number);
}

bool StartedCommand::running() const {
    if (result_) {
        return false;
    }
    // Zeroed first because, with WNOHANG, a child still running is told by a return of 0 with
    // si_pid left at 0. WNOWAIT leaves an ended child for wait() to reap.
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

bool StartedCommand::wait_for(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + hang_bound;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (!running()) {
            // Asked once more, as the command may have met the condition between the last check
            // and its end.
            return condition();
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool StartedCommand::wait_for_output(const std::function<bool(const std::string&)>& ready) {
    return wait_for([&] { return ready(output_so_far()); });
}

CommandResult StartedCommand::wait() {
    if (result_) {
        return *result_;
    }
    const auto deadline = std::chrono::steady_clock::now() + hang_bound;
    int raw = 0;
    while (::waitpid(pid_, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &raw, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    CommandResult result;
    // A run killed by SIGKILL, signal 9, gives 137. A program that could not be executed gives the
    // child's 127.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.out = read_file(folder_ / "out");
    result.err = read_file(folder_ / "err");
    result_ = result;
    return result;
}

std::string StartedCommand::output_so_far() const {
    return read_file(folder_ / "out");
}

CommandResult run_command_line(const std::vector<std::string>& arguments,
                               const CommandOptions& options) {
    StartedCommand command(arguments, options);
    return command.wait();
}

}  // namespace plyswap::testing
