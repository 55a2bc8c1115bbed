// Answering the program's two prompts in the window, as a user types them.
// Failures are gtest fatal failures: call through ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <string>

#include "window/support/x_window.h"

namespace plyswap::window_test {

// Types the input name and the output name, each after its prompt shows
// and each followed by Enter.
void answer_prompts(const XWindow& window, const std::string& input, const std::string& output);

// Converts a small mesh in `folder` (in.ply to out.ply) and waits until
// "Press any key to continue" shows.
void convert_to_final_wait(const XWindow& window, const std::string& folder);

}  // namespace plyswap::window_test
