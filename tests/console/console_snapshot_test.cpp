// The display thread copies the page while the program thread prints: every
// copy must show whole texts only.
#include <gtest/gtest.h>

#include <atomic>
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

TEST(ConsoleSnapshotTest, CopiesTakenWhilePrintingSeeWholeTextsOnly) {
    testing::TestRuntime rig;
    Console console(rig.runtime);
    std::atomic<bool> done{false};
    std::atomic<int> copies{0};
    std::string first_fault;

    std::thread display([&] {
        while (!done.load()) {
            const std::string fault = fault_in(console.snapshot());
            if (!fault.empty() && first_fault.empty()) {
                first_fault = fault;
            }
            ++copies;
        }
    });
    // Rows of one letter each; past row 24 every text scrolls the region.
    for (int i = 0; i < 3000 || copies.load() < 300; ++i) {
        console.print_text(std::string(page_columns, static_cast<char>('A' + i % 26)));
    }
    done.store(true);
    display.join();

    EXPECT_EQ(first_fault, "");
    EXPECT_GE(copies.load(), 300);
}

}  // namespace
}  // namespace plyswap::console
