// A helper thread started when the system can start one, and none when it
// cannot (a limit on threads or on memory): the work then runs with fewer
// helpers, or on the calling thread, instead of ending the process.
#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace plyswap::stream {

// A thread running `body`, or an empty one (not joinable) when none could
// be started.
template <typename Body>
std::thread start_helper_thread(Body&& body) noexcept {
    try {
        return std::thread(std::forward<Body>(body));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return {};
}

}  // namespace plyswap::stream
