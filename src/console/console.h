// The console the program prints on: the visible text page, guarded by the
// one lock the display thread copies it under. Printing does nothing while a
// runtime error is pending. For line input it also offers whole copies of
// the page, printing on such a copy, and putting a copy back on show.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "console/text_page.h"
#include "platform/clock.h"
#include "runtime/runtime.h"

namespace plyswap::console {

class Console {
public:
    Console(runtime::Runtime& runtime, platform::Clock& clock) : runtime_(runtime), clock_(clock) {}

    // Printing on the target page: the visible one, or the work copy that
    // printing has been directed to. The bell byte pauses the caller for
    // 250 ms with the lock let go, so the display keeps drawing.
    void print_text(std::string_view text);
    // Prints a text without a bell and runs `before_shown` before anyone
    // (the display, a test) can see it: nothing done in answer to the text
    // can happen before `before_shown` is over.
    void print_text_then(std::string_view text, const std::function<void()>& before_shown);
    void print_newline();
    void set_print_region(int top, int bottom);

    // A copy of the visible record (page and console state), taken under the
    // lock; the display thread and the headless runner read the page this way.
    ConsoleState snapshot() const;

    // Directs printing to `work` (a copy owned by the caller) or, with
    // nullptr, back to the visible page.
    void direct_printing_to(ConsoleState* work);
    // Puts the cells, cursor column, cursor row and pending-wrap state of
    // `source` on show in one step; the other fields stay as they are.
    void show(const ConsoleState& source);

    // The visible cursor fields, read and set by line input.
    bool cursor_shown() const;
    void set_cursor_shown(bool shown);

private:
    ConsoleState& target() { return work_ != nullptr ? *work_ : visible_; }

    runtime::Runtime& runtime_;
    platform::Clock& clock_;  // the bell's pause
    mutable std::mutex lock_;
    ConsoleState visible_;
    ConsoleState* work_ = nullptr;
};

}  // namespace plyswap::console
