// Driving a window as a user would, through xdotool: the keyboard (after
// giving the window the input focus; no window manager runs to do it), its
// size and place, and the window manager's close request. Each throws
// std::runtime_error when the window's life no longer stands under its id
// before it acts (x_window.h), and, but for the keys and the close request,
// which may end the window's program, after.
#pragma once

#include <string>
#include <vector>

#include "window/support/x_window.h"

namespace plyswap::window_test {

// Gives `window` the input focus and waits until the server has done it;
// throws unless the window's life stood under its id before and after.
void focus(const XWindow& window);

// Types `text` into `window` (focusing it first), 30 ms between keys.
// Printable ASCII is typed on the keys that give it.
void type_text(const XWindow& window, const std::string& text);

// Presses each key of `keys` in turn into `window` (focusing it first), 30 ms
// between keys. Keys are X keysym names with modifiers joined by '+', as xdotool
// takes them: "Return", "BackSpace", "Tab", "Escape", "Pause",
// "ctrl+Pause" (Ctrl+Break), "alt+Return", "shift+Tab", "ctrl+h".
void press_keys(const XWindow& window, const std::vector<std::string>& keys);

// Asks the server to make `window` `width` by `height` pixels, as a user
// dragging its border would.
void resize(const XWindow& window, int width, int height);

// Moves `window` so its top left corner is at (x, y) of the screen, and waits
// until the server reports it there. Throws std::runtime_error if it is not
// there within 60 s.
void move(const XWindow& window, int x, int y);

// Sends `window` the window manager's delete request (WM_PROTOCOLS with
// WM_DELETE_WINDOW), as clicking its close box does.
void request_close(const XWindow& window);

}  // namespace plyswap::window_test
