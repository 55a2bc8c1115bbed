/*
 * Plays the user's part in a conversion: each name is typed only after the screen shows that its
 * prompt is ready, so keys are not sent too early.
 */
#include "window/support/prompts.h"

#include <gtest/gtest.h>

#include "support/ply_fixture.h"
#include "window/support/keys.h"
#include "window/support/screen.h"

namespace plyswap::window_test {

void answer_prompts(const XWindow& window, const std::string& input, const std::string& output) {
    const ScreenWait first = wait_for_cursor(window);
    ASSERT_TRUE(first.found) << first;
    type_text(window, input);
    press_keys(window, {"Return"});
    const ScreenWait second = wait_for_text(window, "Enter name of");
    ASSERT_TRUE(second.found) << second;
    type_text(window, output);
    press_keys(window, {"Return"});
}

void convert_to_final_wait(const XWindow& window, const std::string& folder) {
    using namespace plyswap::testing;
    write_bytes(folder + "/in.ply", encode_ply(sample_mesh(), ByteOrder::little));
    // A fatal failure inside answer_prompts only returns from that function; the wrapper makes
    // this one stop too, instead of waiting for text that cannot come.
    ASSERT_NO_FATAL_FAILURE(answer_prompts(window, folder + "/in.ply", folder + "/out.ply"));
    const ScreenWait end = wait_for_text(window, "Press any key to continue");
    ASSERT_TRUE(end.found) << end;
}

}  // namespace plyswap::window_test
