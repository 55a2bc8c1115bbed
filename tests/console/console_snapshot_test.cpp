// The display thread copies the page while the program thread prints: every
// copy must show whole texts only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "console/console.h"
#include "support/fake_platform.h"

namespace plyswap::console {
namespace {

// Empty when the copy is one the printing below can leave behind: every row
// of one byte value, and the cursor where a whole row leaves it.
std::string fault_in(const ConsoleState& state) {
    for (int row = 1; row <= page_rows; ++row) {
        const std::string text = state.row_text(row);
        if (text.find_first_not_of(text[0]) != std::string::npos) {
            return "row " + std::to_string(row) + " is torn: " + text;
        }
    }
    const bool untouched = state.cursor_column == 1 && state.cursor_row == 1 && !state.pending_wrap;
    const bool after_a_row = state.cursor_column == 80 && state.pending_wrap;
    if (!untouched && !after_a_row) {
        return "cursor at column " + std::to_string(state.cursor_column) + " mid-text";
    }
    return {};
}

char letter_of(int text) {
    return static_cast<char>('A' + text % 26);
}

TEST(ConsoleSnapshotTest, CopiesTakenWhilePrintingSeeWholeTextsOnly) {
    testing::TestRuntime rig;
    Console console(rig.runtime, rig.clock);
    std::atomic<bool> done{false};
    // Copies that differ from the copy before: the display saw printing go on.
    std::atomic<int> changes_seen{0};
    std::atomic<int> copies{0};
    std::string first_fault;

    std::thread display([&] {
        ConsoleState last;
        while (!done.load()) {
            const ConsoleState copy = console.snapshot();
            const std::string fault = fault_in(copy);
            if (!fault.empty() && first_fault.empty()) {
                first_fault = fault;
            }
            if (copy.page != last.page) {
                ++changes_seen;
                last = copy;
            }
            ++copies;
        }
    });
    // Rows of one letter each; past row 24 every text scrolls the region.
    // Printing goes on until the display has taken 300 copies and seen the
    // page change often enough, or for ten seconds at most.
    constexpr int enough_changes = 50;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int texts = 0;
    while (texts < 3000 || ((copies.load() < 300 || changes_seen.load() < enough_changes) &&
                            std::chrono::steady_clock::now() < give_up)) {
        console.print_text(std::string(page_columns, letter_of(texts)));
        ++texts;
    }
    done.store(true);
    display.join();

    EXPECT_EQ(first_fault, "");
    EXPECT_GE(changes_seen.load(), enough_changes);
    // The last 24 texts fill the region, the newest at its bottom row, with
    // the move to the next row still owed.
    const ConsoleState final_page = console.snapshot();
    for (int row = 1; row <= 24; ++row) {
        EXPECT_EQ(final_page.row_text(row), std::string(page_columns, letter_of(texts - 25 + row)))
            << "row " << row;
    }
    EXPECT_EQ(final_page.row_text(25), std::string(page_columns, ' '));
    EXPECT_EQ(final_page.cursor_row, 24);
    EXPECT_EQ(final_page.cursor_column, 80);
    EXPECT_TRUE(final_page.pending_wrap);
}

}  // namespace
}  // namespace plyswap::console
