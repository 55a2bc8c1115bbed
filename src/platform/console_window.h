// What the program needs of the window that shows the console: it takes
// finished pictures, tells the lock keys' states and switches presentations.
// The real window draws; the null window, for headless runs, only counts.
#pragma once

#include <atomic>

#include "platform/key_event.h"
#include "platform/picture.h"

namespace plyswap::platform {

class ConsoleWindow {
public:
    virtual ~ConsoleWindow() = default;
    // The display thread's newest finished picture; the window copies it
    // and never waits for its own repaint.
    virtual void show(const Picture& picture) = 0;
    // The present Caps Lock, Num Lock and Scroll Lock states.
    virtual LockStates lock_states() = 0;
    // Alt+Enter: the next presentation in the cycle.
    virtual void next_presentation() = 0;
};

// The window of headless runs: nothing is drawn and the locks stay off.
class NullWindow final : public ConsoleWindow {
public:
    void show(const Picture&) override { pictures_.fetch_add(1); }
    LockStates lock_states() override { return {}; }
    void next_presentation() override { presentation_changes_.fetch_add(1); }

    unsigned long pictures() const { return pictures_.load(); }
    unsigned long presentation_changes() const { return presentation_changes_.load(); }

private:
    std::atomic<unsigned long> pictures_{0};
    std::atomic<unsigned long> presentation_changes_{0};
};

}  // namespace plyswap::platform
