// The message box on its own: the answers it gives for the buttons pressed,
// and 0 when it cannot be shown at all.
#include "platform/gui/sdl_message_box.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "window/support/dialogs.h"
#include "window/support/display_env.h"
#include "window/support/window_test.h"
#include "window/support/xvfb_server.h"

namespace plyswap::window_test {
namespace {

using namespace std::chrono_literals;
using platform::BoxAnswer;
using platform::BoxButtons;

using MessageBoxOnScreen = WindowTest;

TEST_F(MessageBoxOnScreen, ButtonsGiveTheirAnswers) {
    const DisplayFor shown_on(display());
    struct Case {
        const char* caption;
        BoxButtons buttons;
        int click;  // the button clicked, or -1 for Return
        BoxAnswer want;
    };
    const Case cases[] = {
        {"Alert", BoxButtons::ok, -1, BoxAnswer::ok},
        {"Question one", BoxButtons::yes_no, -1, BoxAnswer::yes},
        {"Question two", BoxButtons::yes_no, 0, BoxAnswer::yes},
        {"Question three", BoxButtons::yes_no, 1, BoxAnswer::no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Shown from a thread of its own, left behind should the test fail:
        // a box nobody answers must not hold the test for ever.
        auto shown = std::make_shared<std::promise<BoxAnswer>>();
        auto answer = shown->get_future();
        std::thread([shown, c] {
            platform::gui::SdlMessageBox box;
            shown->set_value(box.show(c.caption, "Line:95\nPath not found\nContinue?", c.buttons));
        }).detach();
        const auto window = wait_for_dialog(display(), c.caption);
        ASSERT_TRUE(window) << "shown windows:\n" << window_tree(display());
        ASSERT_TRUE(answer_dialog(*window, c.click < 0 ? return_key : c.click));
        ASSERT_EQ(answer.wait_for(60s), std::future_status::ready);
        EXPECT_EQ(answer.get(), c.want);
    }
}

TEST_F(MessageBoxOnScreen, EachOfTwoBoxesInARowTakesItsOwnAnswer) {
    // The second box, of the same caption, is shown as soon as the first is
    // answered, by a new process whose connection the server may give the
    // first box's client slot, and so the first box's window id: only the
    // second box may take the second answer.
    const DisplayFor shown_on(display());
    const char* caption = "Asked twice";
    auto shown = std::make_shared<std::promise<std::pair<BoxAnswer, BoxAnswer>>>();
    auto answers = shown->get_future();
    std::thread([shown, caption] {
        platform::gui::SdlMessageBox box;
        const BoxAnswer first =
            box.show(caption, "Line:95\nPath not found\nContinue?", BoxButtons::yes_no);
        const BoxAnswer second =
            box.show(caption, "Line:95\nPath not found\nContinue?", BoxButtons::yes_no);
        shown->set_value({first, second});
    }).detach();
    const auto first = wait_for_dialog(display(), caption);
    ASSERT_TRUE(first) << "shown windows:\n" << window_tree(display());
    ASSERT_TRUE(answer_dialog(*first, return_key));
    const auto second = wait_for_dialog(display(), caption);
    ASSERT_TRUE(second) << "shown windows:\n" << window_tree(display());
    ASSERT_TRUE(answer_dialog(*second, 1));
    ASSERT_EQ(answers.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(answers.get(), std::make_pair(BoxAnswer::yes, BoxAnswer::no));
}

TEST(MessageBoxWithoutDisplay, AnswersZero) {
    const DisplayFor nowhere(unused_display());
    platform::gui::SdlMessageBox box;
    EXPECT_EQ(
        box.show("Unhandled Error #53", "Line:95\nFile not found\nContinue?", BoxButtons::yes_no),
        BoxAnswer::failed);
}

}  // namespace
}  // namespace plyswap::window_test
