/*
 * Stands in for a dialog by writing one line to standard error and, for a Yes/No box, blocking the
 * asking thread until another thread queues an answer. Answers are used up in the order they were
 * queued.
 */
#include "app/headless/headless_box.h"

#include <cstdio>
#include <string>

namespace plyswap::headless {

platform::BoxAnswer HeadlessBox::show(const std::string& caption, const std::string& text,
                                      platform::BoxButtons buttons) {
    std::string line = "DIALOG " + caption + "|";
    for (const char byte : text) {
        if (byte == '\n') {
            line += "\\n";
        } else {
            line.push_back(byte);
        }
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (buttons == platform::BoxButtons::ok) {
        return platform::BoxAnswer::ok;
    }
    std::unique_lock<std::mutex> guard(lock_);
    // The condition is tested before sleeping, so an answer queued ahead of its box is taken at
    // once.
    answered_.wait(guard, [this] { return !answers_.empty(); });
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes ? platform::BoxAnswer::yes : platform::BoxAnswer::no;
}

void HeadlessBox::queue_answer(bool yes) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        answers_.push_back(yes);
    }
    answered_.notify_one();
}

}  // namespace plyswap::headless
