/*
 * Guards the visible page with one lock, so that other threads copy or change it only between
 * steps. Printing calls first give up if a runtime error is pending, then hand the page chosen by
 * target() to the page functions.
 */
#include "console/console.h"

namespace plyswap::console {
namespace {

constexpr unsigned bell_pause_ms = 250;

}  // namespace

void Console::print_text(std::string_view text) {
    if (runtime_.error_pending()) {
        return;
    }
    // A unique_lock, because the bell handler has to release and retake it halfway through the
    // text.
    std::unique_lock guard(lock_);
    // The bell pauses the program thread; the lock is let go meanwhile so that
    // the display keeps drawing what has been printed so far.
    const BellHandler bell = [&] {
        guard.unlock();
        clock_.sleep_ms(bell_pause_ms);
        guard.lock();
    };
    print_text_on(target(), text, bell);
}

void Console::print_text_then(std::string_view text, const std::function<void()>& before_shown) {
    if (runtime_.error_pending()) {
        return;
    }
    const std::lock_guard guard(lock_);
    // The empty bell handler keeps the lock held throughout. `before_shown` also runs under it, so
    // it must not call this console's locking methods: the mutex is not recursive.
    print_text_on(target(), text, [] {});
    before_shown();
}

void Console::print_newline() {
    if (runtime_.error_pending()) {
        return;
    }
    const std::lock_guard guard(lock_);
    print_newline_on(target());
}

void Console::set_print_region(int top, int bottom) {
    if (runtime_.error_pending()) {
        return;
    }
    const std::lock_guard guard(lock_);
    set_print_region_on(target(), top, bottom);
}

ConsoleState Console::snapshot() const {
    const std::lock_guard guard(lock_);
    return visible_;
}

// Only the pointer is kept, so `work` must outlive the printing directed to it.
void Console::direct_printing_to(ConsoleState* work) {
    work_ = work;
}

void Console::show(const ConsoleState& source) {
    const std::lock_guard guard(lock_);
    visible_.page = source.page;
    visible_.cursor_column = source.cursor_column;
    visible_.cursor_row = source.cursor_row;
    visible_.pending_wrap = source.pending_wrap;
}

bool Console::cursor_shown() const {
    const std::lock_guard guard(lock_);
    return visible_.cursor_shown;
}

void Console::set_cursor_shown(bool shown) {
    const std::lock_guard guard(lock_);
    visible_.cursor_shown = shown;
}

}  // namespace plyswap::console
