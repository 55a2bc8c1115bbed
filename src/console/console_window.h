// What the display thread and the keyboard need of the window that shows the
// console. The real window draws the page; the null window, for headless
// runs, only counts what it is asked.
#pragma once

#include <atomic>

#include "console/key_event.h"
#include "console/text_page.h"

namespace plyswap::console {

class ConsoleWindow {
public:
    virtual ~ConsoleWindow() = default;
    // A render pass of the display thread, with a copy of the page.
    virtual void render(const ConsoleState& page) = 0;
    // The present Caps Lock, Num Lock and Scroll Lock states.
    virtual LockStates lock_states() = 0;
    // Alt+Enter: the next presentation in the cycle.
    virtual void next_presentation() = 0;
};

// The window of headless runs: nothing is drawn and the locks stay off.
class NullWindow final : public ConsoleWindow {
public:
    void render(const ConsoleState&) override { render_passes_.fetch_add(1); }
    LockStates lock_states() override { return {}; }
    void next_presentation() override { presentation_changes_.fetch_add(1); }

    unsigned long render_passes() const { return render_passes_.load(); }
    unsigned long presentation_changes() const { return presentation_changes_.load(); }

private:
    std::atomic<unsigned long> render_passes_{0};
    std::atomic<unsigned long> presentation_changes_{0};
};

}  // namespace plyswap::console
