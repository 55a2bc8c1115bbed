#include "support/fifo_ends.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace plyswap::testing {

namespace {

// One write with SIGPIPE held back in this thread, and taken back if the
// write raised it, so a reader gone away shows as EPIPE alone.
ssize_t write_without_sigpipe(int descriptor, std::string_view bytes) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    const int error = errno;
    if (written < 0 && error == EPIPE) {
        const timespec no_wait{0, 0};
        ::sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return written;
}

}  // namespace

bool make_fifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

FifoFeed::FifoFeed(const std::string& path, StartedCommand& command) : command_(command) {
    // Without a reader a non-blocking open fails (ENXIO): tried again until
    // the command has its end open.
    command_.wait_for([&] {
        descriptor_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return descriptor_ >= 0;
    });
}

FifoFeed::~FifoFeed() {
    close();
}

bool FifoFeed::write(std::string_view bytes) {
    while (!bytes.empty() && descriptor_ >= 0) {
        const ssize_t written = write_without_sigpipe(descriptor_, bytes);
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        // Full: wait until the command has read some of it.
        const bool room = command_.wait_for([this] {
            pollfd ready{descriptor_, POLLOUT, 0};
            return ::poll(&ready, 1, 0) > 0;
        });
        if (!room) {
            return false;
        }
    }
    return bytes.empty();
}

void FifoFeed::close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

FifoReader::FifoReader(const std::string& path)
    : descriptor_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}

FifoReader::~FifoReader() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::string FifoReader::read_to_end(StartedCommand& command) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            return bytes;  // the writer has closed its end
        }
        const bool more = command.wait_for([this] {
            pollfd ready{descriptor_, POLLIN, 0};
            return ::poll(&ready, 1, 0) > 0;
        });
        if (!more) {
            return bytes;
        }
    }
}

}  // namespace plyswap::testing
