// The error dialogs of the window program: separate boxes over the console,
// answered with the keyboard or the mouse, leaving the page and the ending
// the headless program leaves for the same answers.
#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "window/support/dialogs.h"
#include "window/support/headless_page.h"
#include "window/support/keys.h"
#include "window/support/program_run.h"
#include "window/support/screen.h"
#include "window/support/window_test.h"

namespace plyswap::window_test {
namespace {

using namespace std::chrono_literals;

using ErrorDialog = WindowTest;

TEST_F(ErrorDialog, ReturnGoesOnToTheNextErrorAndNoEndsTheProgram) {
    // An input in a folder that does not exist: opening it fails (error 76),
    // and going on, reading the unopened channel fails (error 52).
    const plyswap::testing::TempFolder folder;
    const std::string input = folder / "missing/in.ply";
    const std::string output = folder / "out.ply";
    const HeadlessPage expected = headless_page("text " + input + "\nkey enter\ntext " + output +
                                                "\nkey enter\nanswer yes\nanswer no\n");
    ASSERT_EQ(expected.status, exited_with(0)) << expected.errors;
    ASSERT_NE(expected.errors.find("DIALOG Unhandled Error #76|"), std::string::npos)
        << expected.errors;
    ASSERT_NE(expected.errors.find("DIALOG Unhandled Error #52|"), std::string::npos)
        << expected.errors;

    ProgramRun program(display());
    const XWindow window = program.find_window();
    ASSERT_TRUE(wait_for_cursor(window).found);
    type_text(window, input);
    press_keys(window, {"Return"});
    type_text(window, output);
    press_keys(window, {"Return"});

    const auto first = wait_for_dialog(display(), "Unhandled Error #76");
    ASSERT_TRUE(first) << program.output();
    ASSERT_TRUE(answer_dialog(*first, return_key));
    const auto second = wait_for_dialog(display(), "Unhandled Error #52");
    ASSERT_TRUE(second) << program.output();
    EXPECT_TRUE(windows_titled(display(), "Unhandled Error #76").empty());
    // The console stays drawn under the box.
    const ScreenWait seen = wait_for_screen(
        window, [&](const ScreenText& screen) { return screen.trimmed_rows() == expected.rows; });
    EXPECT_TRUE(seen.found) << seen << "expected rows:\n"
                            << ::testing::PrintToString(expected.rows);

    ASSERT_TRUE(answer_dialog(*second, 1));
    EXPECT_EQ(program.wait_exit(60s), exited_with(0)) << program.output();
}

TEST_F(ErrorDialog, NoEndsTheProgramWithoutTheFinalWait) {
    const plyswap::testing::TempFolder folder;
    ProgramRun program(display());
    const XWindow window = program.find_window();
    ASSERT_TRUE(wait_for_cursor(window).found);
    type_text(window, folder / "missing/in.ply");
    press_keys(window, {"Return"});
    type_text(window, folder / "out.ply");
    press_keys(window, {"Return"});
    const auto box = wait_for_dialog(display(), "Unhandled Error #76");
    ASSERT_TRUE(box) << program.output();
    // The console is still drawn and the program stands still under the box.
    const ScreenWait under = wait_for_text(window, "out.ply");
    EXPECT_TRUE(under.found) << under;
    EXPECT_FALSE(under.screen.contains("Press any key")) << under;
    // No key is pressed after the answer: a program that went on to "Press
    // any key to continue" would wait there for one instead of ending.
    ASSERT_TRUE(answer_dialog(*box, 1));
    EXPECT_EQ(program.wait_exit(60s), exited_with(0)) << program.output();
    EXPECT_TRUE(wait_for_no_dialog(display(), "Unhandled Error"));
}

}  // namespace
}  // namespace plyswap::window_test
