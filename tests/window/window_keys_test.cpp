// Keys pressed in the window reach the prompt as the same keys of the
// headless program's script do: the window's line after Enter matches the
// headless page for each pair below.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "window/support/headless_page.h"
#include "window/support/keys.h"
#include "window/support/program_run.h"
#include "window/support/screen.h"
#include "window/support/window_test.h"

namespace plyswap::window_test {
namespace {

struct KeysCase {
    std::string name;
    std::function<void(const XWindow&)> press;  // through xdotool
    std::string script;                         // the same keys for the headless program
};

void PrintTo(const KeysCase& keys, std::ostream* out) {
    *out << keys.name;
}

class PromptKeys : public WindowTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(PromptKeys, LeaveTheHeadlessProgramsLine) {
    const KeysCase& keys = GetParam();
    // Enter takes the line and shows the next prompt, once every key before
    // it has been taken; the headless run is closed there.
    const HeadlessPage expected =
        headless_page(keys.script + "\nkey enter\nwait Enter name\nclose\n");
    ASSERT_EQ(expected.status, exited_with(0)) << expected.errors;

    ProgramRun program(display());
    const XWindow window = program.find_window();
    ASSERT_TRUE(wait_for_cursor(window).found);
    keys.press(window);
    press_keys(window, {"Return"});
    const ScreenWait seen = wait_for_screen(
        window, [&](const ScreenText& screen) { return screen.trimmed_rows() == expected.rows; });
    EXPECT_TRUE(seen.found) << seen << "expected rows:\n"
                            << ::testing::PrintToString(expected.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PromptKeys,
    ::testing::Values(KeysCase{"ShiftedAndPlainCharacters",
                               [](const XWindow& w) { type_text(w, "aZ09 ?_~\"!/\\.|{"); },
                               "text aZ09 ?_~\"!/\\\\.|{"},
                      KeysCase{"Backspace",
                               [](const XWindow& w) {
                                   type_text(w, "abc");
                                   press_keys(w, {"BackSpace", "BackSpace", "x"});
                               },
                               "text abc\nkey backspace\nkey backspace\ntext x"},
                      KeysCase{"Tab",
                               [](const XWindow& w) {
                                   press_keys(w, {"a", "Tab", "b"});
                               },
                               "text a\nkey tab\ntext b"},
                      KeysCase{"CtrlH",
                               [](const XWindow& w) {
                                   press_keys(w, {"a", "b", "ctrl+h"});
                               },
                               "text ab\nkey ctrl+h"}),
    [](const ::testing::TestParamInfo<KeysCase>& info) { return info.param.name; });

}  // namespace
}  // namespace plyswap::window_test
