// A window on a given X display, as the command-line X tools name it.
#pragma once

#include <cstdio>
#include <string>

namespace plyswap::window_test {

struct XWindow {
    std::string display;  // such as ":90"
    unsigned long id = 0;

    // The id as the X tools take it, such as "0x200001".
    std::string hex_id() const {
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", id);
        return text;
    }
};

}  // namespace plyswap::window_test
