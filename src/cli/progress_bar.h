// The progress of one file on a terminal: a single line, shown only once the
// file has taken half a second, redrawn at most ten times a second with the
// share done, the speed and the time left, and erased when the file is done.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace plyswap::app::convert {

class ProgressBar {
public:
    // Draws nothing when not `shown`. `done` tells the bytes done so far, out
    // of `total`; it is asked from the bar's own thread.
    ProgressBar(bool shown, std::string label, std::uint64_t total,
                std::function<std::uint64_t()> done);
    // Stops and erases the line, if it was drawn.
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

private:
    void run();
    void draw(double seconds);

    std::string label_;
    std::uint64_t total_;
    std::function<std::uint64_t()> done_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool drawn_ = false;
    std::thread thread_;
};

// The line drawn: "NAME [#####.....]  42%  312.4 MB/s  0:03 left", at most
// 79 columns.
std::string progress_line(const std::string& label, std::uint64_t done, std::uint64_t total,
                          double seconds);

}  // namespace plyswap::app::convert
