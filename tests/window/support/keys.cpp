#include "window/support/keys.h"

#include <stdexcept>

#include "window/support/command.h"
#include "window/support/screen.h"
#include "window/support/window_watch.h"

namespace plyswap::window_test {

void focus(const XWindow& window) {
    require_standing(window, "before giving it the focus");
    checked_output({"xdotool", "windowfocus", "--sync", window.hex_id()}, window.display);
    // The keys that follow go to the focus: to this window only if the id
    // named it when the focus was given.
    require_standing(window, "after giving it the focus");
}

void type_text(const XWindow& window, const std::string& text) {
    focus(window);
    // A bound that grows with the text: 30 ms a key and room for a slow machine.
    const milliseconds within(60000 + 100 * static_cast<long>(text.size()));
    // The "--" lets text that starts with a dash be typed rather than read as an option.
    checked_output({"xdotool", "type", "--delay", "30", "--", text}, window.display, within);
}

void press_keys(const XWindow& window, const std::vector<std::string>& keys) {
    focus(window);
    std::vector<std::string> command = {"xdotool", "key", "--delay", "30", "--"};
    command.insert(command.end(), keys.begin(), keys.end());
    checked_output(command, window.display,
                   milliseconds(60000 + 100 * static_cast<long>(keys.size())));
}

void resize(const XWindow& window, int width, int height) {
    require_standing(window, "before resizing it");
    checked_output(
        {"xdotool", "windowsize", window.hex_id(), std::to_string(width), std::to_string(height)},
        window.display);
    require_standing(window, "after resizing it");
}

void move(const XWindow& window, int x, int y) {
    require_standing(window, "before moving it");
    checked_output({"xdotool", "windowmove", window.hex_id(), std::to_string(x), std::to_string(y)},
                   window.display);
    require_standing(window, "after moving it");
    const Point wanted{x, y};
    if (!poll_until([&] { return window_position(window) == wanted; }, milliseconds(60000))) {
        throw std::runtime_error("window " + window.hex_id() + " did not move to " +
                                 std::to_string(x) + "," + std::to_string(y));
    }
}

void request_close(const XWindow& window) {
    // Not looked at after: the request may end the window's program.
    require_standing(window, "before asking it to close");
    checked_output({PLYSWAP_SEND_CLOSE, window.display, window.hex_id()}, window.display);
}

}  // namespace plyswap::window_test
