// The page the headless program (the same program with a null window) leaves
// for a script, to compare the window's screen with.
#pragma once

#include <string>
#include <vector>

#include "window/support/command.h"

namespace plyswap::window_test {

struct HeadlessPage {
    ExitStatus status;
    // The rows it printed (trailing blanks cut), trailing empty rows dropped,
    // as ScreenText::trimmed_rows gives them.
    std::vector<std::string> rows;
    std::string errors;  // its standard error: dialogs and failures
};

// Runs the headless program on `script` (its script language: text, key,
// wait, close, ...).
HeadlessPage headless_page(const std::string& script);

}  // namespace plyswap::window_test
