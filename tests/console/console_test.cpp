#include "console/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "console/page_fixture.h"
#include "support/fake_platform.h"

namespace plyswap::console {
namespace {

using testing::row_of;

class ConsoleTest : public ::testing::Test {
protected:
    testing::TestRuntime rig_;
    Console console_{rig_.runtime, rig_.clock};
};

TEST_F(ConsoleTest, BellPausesAQuarterSecondWithoutHoldingThePage) {
    // At the pause, another thread must be able to copy the page and see
    // what has been printed so far.
    std::future<ConsoleState> during;
    bool copied_during_pause = false;
    rig_.clock.set_hook([&](unsigned) {
        during = std::async(std::launch::async, [this] { return console_.snapshot(); });
        copied_during_pause = during.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    });

    console_.print_text(
        "a\x07"
        "b");

    EXPECT_EQ(rig_.clock.total_ms(), 250u);
    EXPECT_EQ(rig_.clock.sleeps(), 1u);
    ASSERT_TRUE(during.valid());
    const ConsoleState seen = during.get();
    EXPECT_TRUE(copied_during_pause);
    EXPECT_EQ(seen.row_text(1), row_of(' ', 1, "a"));
    EXPECT_EQ(seen.cursor_column, 2);

    const ConsoleState after = console_.snapshot();
    EXPECT_EQ(after.row_text(1), row_of(' ', 1, "ab"));
    EXPECT_EQ(after.cursor_column, 3);

    // A bell on its own leaves the record as it was.
    console_.print_text("\x07");
    EXPECT_EQ(console_.snapshot(), after);
    EXPECT_EQ(rig_.clock.total_ms(), 500u);
}

TEST_F(ConsoleTest, NothingHappensWhileAnErrorIsPending) {
    console_.print_text("abc");
    const ConsoleState before = console_.snapshot();
    rig_.runtime.raise_error(53);
    ASSERT_TRUE(rig_.runtime.error_pending());

    console_.print_text("x\x07y");
    console_.print_newline();
    console_.set_print_region(25, 25);
    EXPECT_EQ(console_.snapshot(), before);
    EXPECT_EQ(rig_.clock.sleeps(), 0u);

    // Nor on a work copy.
    ConsoleState work = before;
    console_.direct_printing_to(&work);
    console_.print_text("x");
    console_.print_newline();
    EXPECT_EQ(work, before);
}

TEST_F(ConsoleTest, PrintingOnAWorkCopyShowsOnlyWhenShown) {
    console_.print_text("? ");
    console_.set_cursor_shown(true);
    EXPECT_TRUE(console_.cursor_shown());
    const ConsoleState prompt = console_.snapshot();

    ConsoleState work = prompt;
    console_.direct_printing_to(&work);
    // Ends exactly in column 80, so the work copy has its wrap pending.
    const std::string name(78, 'n');
    console_.print_text(name);
    EXPECT_EQ(console_.snapshot(), prompt);
    EXPECT_EQ(work.row_text(1), "? " + name);
    EXPECT_TRUE(work.pending_wrap);

    // Only the cells and the cursor fields go on show.
    work.region_top = 5;
    work.foreground = 3;
    work.cursor_shown = false;
    console_.show(work);
    const ConsoleState shown = console_.snapshot();
    EXPECT_EQ(shown.page, work.page);
    EXPECT_EQ(shown.cursor_row, 1);
    EXPECT_EQ(shown.cursor_column, 80);
    EXPECT_TRUE(shown.pending_wrap);
    EXPECT_EQ(shown.region_top, 1);
    EXPECT_EQ(shown.foreground, 7u);
    EXPECT_TRUE(shown.cursor_shown);

    // Back on the visible page, printing goes on from the shown cursor.
    console_.direct_printing_to(nullptr);
    const ConsoleState work_before = work;
    console_.print_text("!");
    const ConsoleState last = console_.snapshot();
    EXPECT_EQ(last.row_text(2), row_of(' ', 1, "!"));
    EXPECT_EQ(last.cursor_row, 2);
    EXPECT_EQ(last.cursor_column, 2);
    EXPECT_EQ(work, work_before);
}

TEST_F(ConsoleTest, NewlineAndPrintRegionActOnTheVisiblePage) {
    console_.print_text("Done");
    console_.set_print_region(25, 25);
    console_.print_newline();
    console_.print_text("Press any key to continue");

    const ConsoleState state = console_.snapshot();
    EXPECT_EQ(state.row_text(1), row_of(' ', 1, "Done"));
    EXPECT_EQ(state.row_text(25), row_of(' ', 1, "Press any key to continue"));
    EXPECT_EQ(state.cursor_row, 25);
    EXPECT_EQ(state.cursor_column, 26);
}

}  // namespace
}  // namespace plyswap::console
