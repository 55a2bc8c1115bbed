// The progress of one file on a terminal: a single line, shown only once
// the file has taken half a second, redrawn at most four times a second,
// never wider than the terminal, and erased when the file is done (or, by
// the interrupt handler, when Ctrl+C ends the command).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace plyswap::cli {

// When the line is drawn: first after `first_after`, then at most once
// every `redraw_every`.
struct ProgressSchedule {
    std::chrono::milliseconds first_after{500};
    std::chrono::milliseconds redraw_every{250};
    // When to draw next, counted from the file's start, the last draw
    // having been at `last_drawn` (none yet).
    std::chrono::milliseconds next_draw(std::optional<std::chrono::milliseconds> last_drawn) const {
        return last_drawn ? *last_drawn + redraw_every : first_after;
    }
};

// The line drawn, at most `width` columns: "NAME [#####.....]  42%
// 312.4 MB/s 0:03 left" when the size is known, "NAME  123.4 MB  312.4 MB/s"
// when it is not (a pipe); the name loses its front first, then the bar.
std::string progress_line(std::string_view label, std::uint64_t done,
                          std::optional<std::uint64_t> total, double seconds, std::size_t width);

class ProgressBar {
public:
    struct Sources {
        std::function<std::uint64_t()> done;  // bytes done so far, asked from the bar's thread
        std::function<std::size_t()> width;   // the terminal's columns now; 0 when unknown
    };
    // Draws nothing when not `shown`.
    ProgressBar(bool shown, std::string label, std::optional<std::uint64_t> total, Sources sources,
                ProgressSchedule schedule = {});
    // Stops and erases the line, if it was drawn.
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

private:
    void run();
    void draw(double seconds);

    std::string label_;
    std::optional<std::uint64_t> total_;
    Sources sources_;
    ProgressSchedule schedule_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool drawn_ = false;
    std::thread thread_;
};

}  // namespace plyswap::cli
