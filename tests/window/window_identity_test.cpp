// The window tests' own tools against a box whose window id is given to the
// next box the moment it is answered (the stand-in box): an answer reaches
// only the box it was for, a box is known gone though a new one of the same
// name has its id, and nothing is read from or done to the new one in the
// old one's name. Run against a program's real boxes, a fault here shows as
// an answer taken by the wrong box, a minute's wait, or a picture of the
// wrong window.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "window/support/dialogs.h"
#include "window/support/keys.h"
#include "window/support/program_run.h"
#include "window/support/screen.h"
#include "window/support/window_test.h"
#include "window/support/window_watch.h"

namespace plyswap::window_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* box_name = "Replaced box";

struct Answer {
    const char* name;
    int button;           // as answer_dialog takes it
    const char* printed;  // what the stand-in box prints for it
};

void PrintTo(const Answer& answer, std::ostream* out) {
    *out << answer.name;
}

class ReplacedBox : public WindowTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(ReplacedBox, AnAnswerReachesOnlyTheBoxItWasFor) {
    const Answer& answer = GetParam();
    ProgramRun boxes(display(), "", PLYSWAP_REPLACED_BOX, {box_name, "2"});
    const auto first = wait_for_dialog(display(), box_name);
    ASSERT_TRUE(first) << boxes.output() << window_tree(display());
    ASSERT_TRUE(answer_dialog(*first, answer.button)) << boxes.output();

    const auto second = wait_for_dialog(display(), box_name);
    ASSERT_TRUE(second) << boxes.output() << window_tree(display());
    // The case at hand: the same name and the same id, another window.
    ASSERT_EQ(second->id, first->id);
    EXPECT_NE(second->life, first->life);
    EXPECT_FALSE(window_watch(display()).stands(*first));
    EXPECT_TRUE(window_watch(display()).shown(*second));
    // The first answer, given once and not again to the box now under the id.
    const std::string one = std::string("box 1: ") + answer.printed + "\n";
    EXPECT_EQ(boxes.output(), one);

    ASSERT_TRUE(answer_dialog(*second, answer.button)) << boxes.output();
    EXPECT_EQ(boxes.wait_exit(60s), exited_with(0)) << boxes.output();
    EXPECT_EQ(boxes.output(), one + "box 2: " + answer.printed + "\n");
    EXPECT_TRUE(windows_titled(display(), box_name).empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, ReplacedBox,
                         ::testing::Values(Answer{"Return", return_key, "Return"},
                                           Answer{"LeftButton", 0, "button 0"},
                                           Answer{"RightButton", 1, "button 1"}),
                         [](const auto& info) { return std::string(info.param.name); });

using ReplacedWindow = WindowTest;

TEST_F(ReplacedWindow, ToolsRefuseAWindowWhoseIdNamesANewerOne) {
    ProgramRun boxes(display(), "", PLYSWAP_REPLACED_BOX, {box_name, "2"});
    const auto first = wait_for_dialog(display(), box_name);
    ASSERT_TRUE(first) << boxes.output() << window_tree(display());
    ASSERT_TRUE(answer_dialog(*first, return_key)) << boxes.output();
    const auto second = wait_for_dialog(display(), box_name);
    ASSERT_TRUE(second) << boxes.output() << window_tree(display());
    ASSERT_EQ(second->id, first->id);
    EXPECT_EQ(windows_titled(display(), box_name), std::vector<XWindow>{*second});

    struct Use {
        const char* name;
        std::function<void(const XWindow&)> act;
    };
    const Use uses[] = {
        {"screenshot", [](const XWindow& w) { screenshot(w); }},
        {"window_size", [](const XWindow& w) { window_size(w); }},
        {"window_position", [](const XWindow& w) { window_position(w); }},
        {"focus", [](const XWindow& w) { focus(w); }},
        {"press_keys", [](const XWindow& w) { press_keys(w, {"space"}); }},
        {"move", [](const XWindow& w) { move(w, 540, 304); }},
        {"resize", [](const XWindow& w) { resize(w, 200, 112); }},
        {"request_close", [](const XWindow& w) { request_close(w); }},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(use.name);
        EXPECT_THROW(use.act(*first), std::runtime_error);
        // Refused for the life, not for the id: the same call on the window
        // standing under the id goes through.
        EXPECT_NO_THROW(use.act(*second));
    }
    EXPECT_EQ(screenshot(*second).width, 200);
    // None of it answered the second box.
    EXPECT_EQ(boxes.output(), "box 1: Return\n");
    EXPECT_TRUE(window_watch(display()).shown(*second));
}

}  // namespace
}  // namespace plyswap::window_test
