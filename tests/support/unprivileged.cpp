/*
 * Runs a function in a forked child without root's rights and brings its string back through a
 * pipe. Only the child gives up its rights, so the test process keeps its own. The parent reads to
 * the end of the pipe before it collects the child's exit status. The check on a copied program
 * goes the same way, asking from such a child whether it may be run.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

namespace plyswap::testing {

namespace {

// The order matters: once setuid has given up root, the calls that change the groups would be
// refused. An empty result means success, or that the process was not root to begin with.
std::string drop_privileges() {
    if (::geteuid() != 0) {
        return {};
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(unprivileged_id) != 0 ||
        ::setuid(unprivileged_id) != 0) {
        return std::string("cannot drop privileges: ") + std::strerror(errno);
    }
    return {};
}

// One write may take only part of a long text, so each pass goes on from `done`.
void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// The body is skipped when the drop fails, so it does not run as root by mistake. Exceptions
// become text because they must not unwind into the test framework's frames in the child.
[[noreturn]] void run_child(int out, const std::function<std::string()>& body) {
    std::string result = drop_privileges();
    if (result.empty()) {
        try {
            result = body();
        } catch (const std::exception& error) {
            result = std::string("exception: ") + error.what();
        } catch (...) {
            result = "unknown exception";
        }
    }
    write_all(out, result);
    ::close(out);
    // Leave without running the test framework's exit handlers in the copy.
    ::_exit(0);
}

}  // namespace

std::string reachable_copy(const std::string& program, const std::string& folder,
                           std::string& why_not) {
    const std::string copy = folder + "/" + std::filesystem::path(program).filename().string();
    std::error_code error;
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error || ::chmod(copy.c_str(), 0755) != 0) {
        why_not = "cannot copy " + program + " to " + folder + ": " + error.message();
        return copy;
    }
    // The copy must start as the ordinary user (a folder on a file system
    // mounted without exec would not let it).
    const std::string started = run_unprivileged([&] {
        // access judges by the real user id, which setuid called as root changes along with the
        // effective one.
        return ::access(copy.c_str(), X_OK) == 0 ? std::string()
                                                 : std::string("the ordinary user cannot run ") +
                                                       copy + ": " + std::strerror(errno);
    });
    why_not = started;
    return copy;
}

std::string run_unprivileged(const std::function<std::string()>& body) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return "cannot create a pipe";
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        return "cannot fork";
    }
    if (child == 0) {
        ::close(pipe_ends[0]);
        run_child(pipe_ends[1], body);
    }
    ::close(pipe_ends[1]);
    std::string result;
    char buffer[512];
    // Reading comes before waitpid: a child with more text than the pipe holds blocks until
    // someone reads, and both sides would wait for ever. End of file arrives only because the
    // parent has closed its own writing end.
    for (;;) {
        const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The child exits with 0 even after an exception, so another status means it was cut off, and
    // any text it sent is dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child ended abnormally, status " + std::to_string(status);
    }
    return result;
}

}  // namespace plyswap::testing
