// The program's error dialogs: separate top-level windows (message boxes)
// found by their title in the window tree, and answered from the keyboard or
// by clicking their buttons.
//
// A box is known by its window's life as well as its id (x_window.h): the
// next box is shown by a new process, whose connection may take the slot of
// the one that showed the last box and so make its window with the last
// box's id, a few milliseconds after that box went, and often with the same
// title.
//
// The message box lays its buttons out in one row, left to right in the
// program's order (Yes, No). Return presses the default button (Yes); Tab
// and Escape do nothing, and a close request only makes the program show the
// box again, so any other button is pressed by a click.
//
// The box is shown by a process the program forks, and draws its text with
// the X server's fonts: an Xvfb without the standard misc fonts (the
// xfonts-base package) shows no box at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "window/support/command.h"
#include "window/support/screen.h"
#include "window/support/x_window.h"

namespace plyswap::window_test {

// The shown top-level windows whose name contains `title`, each with the
// life whose name it was. Names are taken as xwininfo prints them, which
// reads UTF-8 names (_NET_WM_NAME) too.
std::vector<XWindow> windows_titled(const std::string& display, const std::string& title);

// The window tree as xwininfo prints it, for failure messages.
std::string window_tree(const std::string& display);

// Polls until exactly one shown window's name contains `title`, up to `within`.
std::optional<XWindow> wait_for_dialog(const std::string& display, const std::string& title,
                                       milliseconds within = milliseconds(60000));

// Polls until no shown top-level window's name contains `title`; whether
// that happened within `within`.
bool wait_for_no_dialog(const std::string& display, const std::string& title,
                        milliseconds within = milliseconds(60000));

// The centres of the box's buttons, left to right, found in a screenshot of
// the box: the areas, at least 24 pixels wide, of the lowest band of rows
// whose colour differs from the box's top left pixel. Throws
// std::runtime_error when it finds none (the box not drawn yet); poll with
// dialog_buttons_within.
std::vector<Point> dialog_buttons(const XWindow& box);
// dialog_buttons, retried until it finds `count` buttons or `within` passes;
// throws std::runtime_error with what it last found then, or as soon as the
// box no longer stands.
std::vector<Point> dialog_buttons_within(const XWindow& box, std::size_t count,
                                         milliseconds within = milliseconds(60000));

// Answers the box with Return (its default button, Yes) when `button` is
// negative, else with a click on button `button` (0 = leftmost) of `count`;
// whether the box (this life of its id: not a box shown after it) went
// within `within`, as the server reports.
//
// A box may be shown a while before it takes input, so an answer may have
// to be given again. Return is given again while the server has delivered
// no press and release of it to the box; once it has, the box is waited for.
// A click's delivery is not reported to other clients: it is given again
// every two seconds while the box still stands.
inline constexpr int return_key = -1;
bool answer_dialog(const XWindow& box, int button, std::size_t count = 2,
                   milliseconds within = milliseconds(60000));

}  // namespace plyswap::window_test
