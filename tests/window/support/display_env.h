// Points DISPLAY at a test's X server for the X clients this process opens
// itself (message boxes, our own X11 connection), as long as it lives.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace plyswap::window_test {

class DisplayFor {
public:
    explicit DisplayFor(const std::string& display) {
        if (const char* was = std::getenv("DISPLAY")) {
            was_ = was;
        }
        setenv("DISPLAY", display.c_str(), 1);
    }
    ~DisplayFor() {
        if (was_) {
            setenv("DISPLAY", was_->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    DisplayFor(const DisplayFor&) = delete;
    DisplayFor& operator=(const DisplayFor&) = delete;

private:
    std::optional<std::string> was_;
};

}  // namespace plyswap::window_test
