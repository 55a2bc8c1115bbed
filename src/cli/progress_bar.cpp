#include "app/convert/progress_bar.h"

#include <chrono>
#include <cstdio>

namespace plyswap::app::convert {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto first_after = std::chrono::milliseconds(500);
constexpr auto redraw_every = std::chrono::milliseconds(100);
constexpr std::size_t bar_width = 20;
constexpr std::size_t line_width = 79;
constexpr std::size_t longest_label = 30;

}  // namespace

std::string progress_line(const std::string& label, std::uint64_t done, std::uint64_t total,
                          double seconds) {
    const double share = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    const auto filled = static_cast<std::size_t>(share * bar_width + 0.5);
    const double rate = seconds > 0 ? static_cast<double>(done) / 1e6 / seconds : 0.0;
    const double left = rate > 0 ? (static_cast<double>(total - done) / 1e6) / rate : 0.0;
    const auto left_seconds = static_cast<long>(left + 0.5);
    char figures[64];
    std::snprintf(figures, sizeof figures, " %3d%%  %.1f MB/s  %ld:%02ld left",
                  static_cast<int>(share * 100), rate, left_seconds / 60, left_seconds % 60);
    std::string name = label.size() > longest_label
                           ? "..." + label.substr(label.size() - (longest_label - 3))
                           : label;
    std::string line = name + " [" + std::string(filled, '#') +
                       std::string(bar_width - filled, '.') + "]" + figures;
    if (line.size() > line_width) {
        line.resize(line_width);
    }
    return line;
}

ProgressBar::ProgressBar(bool shown, std::string label, std::uint64_t total,
                         std::function<std::uint64_t()> done)
    : label_(std::move(label)), total_(total), done_(std::move(done)) {
    if (shown) {
        thread_ = std::thread([this] { run(); });
    }
}

ProgressBar::~ProgressBar() {
    if (!thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (drawn_) {
        std::fputs("\r\033[2K", stderr);
        std::fflush(stderr);
    }
}

void ProgressBar::run() {
    const Clock::time_point start = Clock::now();
    std::unique_lock<std::mutex> guard(lock_);
    if (wake_.wait_until(guard, start + first_after, [this] { return stopping_; })) {
        return;  // done before it was worth a bar
    }
    while (!stopping_) {
        draw(std::chrono::duration<double>(Clock::now() - start).count());
        wake_.wait_for(guard, redraw_every, [this] { return stopping_; });
    }
}

void ProgressBar::draw(double seconds) {
    const std::uint64_t done = std::min(done_(), total_);
    const std::string line = progress_line(label_, done, total_, seconds);
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace plyswap::app::convert
