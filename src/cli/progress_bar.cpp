/*
 * Draws a progress line on standard error from a helper thread while the work goes on elsewhere.
 * The constructor starts run(), which sleeps until a draw is due or the bar is stopped; draw()
 * then asks the sources for fresh numbers and progress_line lays them out. stopping_ is guarded by
 * lock_, and the destructor sets it, wakes the thread and joins it before erasing the line.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/interrupt_cleanup.h"
#include "stream/stream.h"

namespace plyswap::cli {

namespace {

using Clock = std::chrono::steady_clock;

// A terminal that says nothing of its width is taken as 80 columns; the
// last column is never written, where some terminals wrap at once.
constexpr std::size_t assumed_columns = 80;
constexpr std::size_t widest_bar = 30;
constexpr std::size_t narrowest_bar = 5;
constexpr std::size_t shortest_name = 8;

// The figures after the bar, the fullest first: narrower terminals get the
// shorter ones so that a bar still fits.
std::vector<std::string> figures(std::uint64_t done, std::optional<std::uint64_t> total,
                                 double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(done) / 1e6 / seconds : 0.0;
    char text[96];
    if (!total) {
        std::snprintf(text, sizeof text, "  %.1f MB  %.1f MB/s", static_cast<double>(done) / 1e6,
                      rate);
        return {text};
    }
    // An empty file counts as complete, which avoids dividing by zero.
    const double share =
        *total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(*total);
    // Needs done to be no more than the total, or the unsigned subtraction wraps; draw() clamps it
    // first.
    const double left = rate > 0 ? (static_cast<double>(*total - done) / 1e6) / rate : 0.0;
    const auto left_seconds = static_cast<long>(left + 0.5);
    // Cut, not rounded, so 99.9% still shows as 99%.
    const int percent = static_cast<int>(share * 100);
    std::vector<std::string> forms;
    std::snprintf(text, sizeof text, " %3d%% %.1f MB/s %ld:%02ld left", percent, rate,
                  left_seconds / 60, left_seconds % 60);
    forms.emplace_back(text);
    std::snprintf(text, sizeof text, " %3d%% %.1f MB/s %ld:%02ld", percent, rate, left_seconds / 60,
                  left_seconds % 60);
    forms.emplace_back(text);
    std::snprintf(text, sizeof text, " %3d%% %ld:%02ld", percent, left_seconds / 60,
                  left_seconds % 60);
    forms.emplace_back(text);
    return forms;
}

// The name's last bytes, "..." in front when cut.
std::string name_within(std::string_view label, std::size_t room) {
    if (label.size() <= room) {
        return std::string(label);
    }
    if (room <= 3) {
        return std::string(label.substr(label.size() - room));
    }
    // With room for 10, "scan_large.ply" becomes "...rge.ply": three dots and the last 7 bytes.
    return "..." + std::string(label.substr(label.size() - (room - 3)));
}

}  // namespace

std::string progress_line(std::string_view label, std::uint64_t done,
                          std::optional<std::uint64_t> total, double seconds, std::size_t width) {
    const std::vector<std::string> forms = figures(done, total, seconds);
    // The bar's brackets and the blank before them take three columns.
    constexpr std::size_t least_with_bar = shortest_name + 3 + narrowest_bar;
    // The shortest form is the fallback when none leaves the 16 columns (8 + 3 + 5) for a name and
    // the smallest bar. A 26-column form is taken from width 42 on.
    std::string tail = forms.back();
    for (const std::string& form : forms) {
        if (form.size() + least_with_bar <= width) {
            tail = form;
            break;
        }
    }
    if (tail.size() >= width) {
        return tail.substr(0, width);
    }
    const std::size_t room = width - tail.size();
    std::size_t bar = 0;
    if (total && room >= least_with_bar) {
        // At width 79 with a 26-column tail, room is 53: the bar gets 30 and the name 53 - 33 =
        // 20. At the least room, 16, the bar gets 5.
        bar = std::min(widest_bar, room - shortest_name - 3);
    }
    const std::size_t name_room = room - (bar > 0 ? bar + 3 : 0);
    std::string line = name_within(label, name_room);
    if (bar > 0) {
        const double share =
            *total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(*total);
        // Rounded to the nearest cell: 42% of 30 is 12.6, so 13 are filled. The min keeps bar -
        // filled from wrapping below zero.
        const auto filled = std::min(bar, static_cast<std::size_t>(share * bar + 0.5));
        line += " [" + std::string(filled, '#') + std::string(bar - filled, '.') + "]";
    }
    return line + tail;
}

ProgressBar::ProgressBar(bool shown, std::string label, std::optional<std::uint64_t> total,
                         Sources sources, ProgressSchedule schedule)
    : label_(std::move(label)), total_(total), sources_(std::move(sources)), schedule_(schedule) {
    // Started in the body, when the members that run() uses are already built.
    if (shown) {
        // No thread to spare: no bar, and the conversion goes on.
        thread_ = stream::start_helper_thread([this] { run(); });
    }
}

ProgressBar::~ProgressBar() {
    if (!thread_.joinable()) {
        return;
    }
    {
        // Set under the lock, so the change cannot slip in between the thread's test of stopping_
        // and its sleep, where the wake-up would be lost.
        const std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Read without the lock, which is sound because the join has ended the only thread that writes
    // it.
    if (drawn_) {
        std::fputs("\r\033[2K", stderr);
        std::fflush(stderr);
        platform::set_terminal_line_open(false);
    }
}

void ProgressBar::run() {
    const Clock::time_point start = Clock::now();
    std::optional<std::chrono::milliseconds> last_drawn;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        // Counted from the last draw, not from a fixed grid: with the default schedule, a draw at
        // 510 ms puts the next at 760 ms, so late draws are not made up for in a burst.
        const auto next = start + schedule_.next_draw(last_drawn);
        if (wake_.wait_until(guard, next, [this] { return stopping_; })) {
            return;
        }
        const auto now = Clock::now();
        draw(std::chrono::duration<double>(now - start).count());
        last_drawn = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
    }
}

void ProgressBar::draw(double seconds) {
    std::uint64_t done = sources_.done();
    if (total_) {
        done = std::min(done, *total_);
    }
    const std::size_t columns = sources_.width ? sources_.width() : 0;
    const std::size_t width = (columns > 0 ? columns : assumed_columns) - 1;
    const std::string line = progress_line(label_, done, total_, seconds, width);
    // Marked open before the first byte goes out, so an interrupt during the write already finds
    // the mark set.
    platform::set_terminal_line_open(true);
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace plyswap::cli
