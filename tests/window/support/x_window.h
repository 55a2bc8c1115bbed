// A window on a given X display, as the command-line X tools name it, and
// which of the windows that have had that id it is.
//
// The server hands ids out again: a client that connects takes the slot of
// one that left, with its range of ids, and makes its first windows with
// the ids the other had used. A second message box shown right after the
// first one went has the first one's id, a program started after another
// ended may have its window's. So a window is its id and its life: the
// number the display's window watch (window_watch.h) gave it when the
// server reported it made. Only the watch hands out lives; a window the
// support found carries one, and the support acts on it only while the
// window of that life stands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace plyswap::window_test {

struct XWindow {
    std::string display;  // such as ":90"
    unsigned long id = 0;
    std::uint64_t life = 0;  // 0: not found through the watch

    // The id as the X tools take it, such as "0x200001".
    std::string hex_id() const {
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", id);
        return text;
    }
    // The id and its life, for messages: "0x200001 (life 3)".
    std::string describe() const { return hex_id() + " (life " + std::to_string(life) + ")"; }

    bool operator==(const XWindow&) const = default;
};

}  // namespace plyswap::window_test
