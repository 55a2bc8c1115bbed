// The "? " prompt on its own, key by key: each row of the table types its
// keys one at a time (the fake clock hands over the next key whenever line
// input waits for one), then presses Enter or raises the stop request, and
// checks the answer, the page and the cursor the keys left.
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/keyboard_buffer.h"
#include "console/page_fixture.h"
#include "support/fake_platform.h"

namespace plyswap::console {
namespace {

using namespace std::string_literals;
using testing::lettered_page;
using testing::row_of;

constexpr KeyEntry enter_key{13, 0x1C};
constexpr unsigned bell_pause_ms = 250;

struct Cursor {
    int row;
    int column;
    bool pending_wrap = false;
};

// Where the prompt is printed: on a blank page at the top left, or on a page
// of lettered rows at a chosen cell.
struct Start {
    bool lettered = false;
    int row = 1;
    int column = 1;
};

struct LineCase {
    std::string name;
    // One byte a key; a 0 byte and the byte after it are one extended key.
    std::string keys;
    std::string answer;
    // The rows the keys changed, whole; every other row is as it started.
    std::vector<std::pair<int, std::string>> rows;
    Cursor cursor;  // where the keys leave it
    Start start = {};
    bool stopped = false;  // the stop request comes instead of Enter
    int bells = 0;
};

std::vector<KeyEntry> entries_of(const std::string& keys) {
    std::vector<KeyEntry> entries;
    for (std::size_t at = 0; at < keys.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(keys[at]);
        if (byte == 0 && at + 1 < keys.size()) {
            entries.push_back({0, static_cast<std::uint8_t>(keys[++at])});
        } else {
            entries.push_back({byte, 0});
        }
    }
    return entries;
}

ConsoleState start_page(const Start& start) {
    ConsoleState page = start.lettered ? lettered_page() : ConsoleState{};
    page.cursor_row = static_cast<std::int16_t>(start.row);
    page.cursor_column = static_cast<std::int16_t>(start.column);
    return page;
}

struct LineRun {
    std::string answer;
    ConsoleState typed;  // the page once every key has been taken
    ConsoleState after;  // the page when line input has returned
    int bells = 0;
    bool every_key_taken = false;
};

LineRun type_line(const LineCase& c) {
    testing::TestRuntime test;
    Console console(test.runtime, test.clock);
    KeyboardBuffer keys;
    LineInput line_input(console, keys, test.runtime, test.clock);
    console.show(start_page(c.start));
    console.print_text("? ");

    const std::vector<KeyEntry> entries = entries_of(c.keys);
    LineRun run;
    std::size_t next = 0;
    bool ended = false;
    unsigned long long waits = 0;
    test.clock.set_hook([&](unsigned ms) {
        if (ms == bell_pause_ms) {
            ++run.bells;
            return;
        }
        auto& stop = test.runtime.flags().stop_request;
        if (++waits > 20 * (entries.size() + 10)) {
            ADD_FAILURE() << "line input does not return";
            stop.store(true);
            return;
        }
        if (!keys.empty() || ended) {
            return;
        }
        if (next < entries.size()) {
            keys.push(entries[next++]);
            return;
        }
        ended = true;
        run.typed = console.snapshot();
        if (c.stopped) {
            stop.store(true);
        } else {
            keys.push(enter_key);
        }
    });

    values::TextString target = "an answer from before";
    line_input.input_line(target);
    run.answer = target;
    run.after = console.snapshot();
    run.every_key_taken = ended && keys.empty();
    return run;
}

std::string prompt_row(const std::string& shown) {
    return row_of(' ', 1, "? " + shown);
}

const std::string x255(255, 'x');

// "? " and 255 bytes fill rows 1 to 3 and 17 cells of row 4.
std::vector<std::pair<int, std::string>> rows_of_255(char last) {
    const std::string line = "? " + x255.substr(0, 254) + last;
    return {{1, line.substr(0, 80)},
            {2, line.substr(80, 80)},
            {3, line.substr(160, 80)},
            {4, row_of(' ', 1, line.substr(240))}};
}

TEST(LineInput, KeysGiveTheAnswerThePageAndTheCursor) {
    const Start mid_page{true, 3, 70};
    const Start region_bottom{true, 24, 70};
    const std::vector<LineCase> cases = {
        {"a name", "in.ply", "in.ply", {{1, prompt_row("in.ply")}}, {1, 9}},
        {"Enter alone", "", "", {{1, prompt_row("")}}, {1, 3}},
        {"quoted, with a blank",
         "\"my file.ply\"",
         "my file.ply",
         {{1, prompt_row("\"my file.ply\"")}},
         {1, 16}},
        {"a byte after the closing quote is refused",
         "\"my file.ply\"x",
         "my file.ply",
         {{1, prompt_row("\"my file.ply\"")}},
         {1, 16}},
        {"a blank after the closing quote is refused",
         "\"ab\" ",
         "ab",
         {{1, prompt_row("\"ab\"")}},
         {1, 7}},
        {"Backspace over the closing quote opens the field again",
         "\"my file.ply\"\b,x\"",
         "my file.ply,x",
         {{1, prompt_row("\"my file.ply,x\"")}},
         {1, 18}},
        {"no closing quote: a comma is kept", "\"a,b", "a,b", {{1, prompt_row("\"a,b")}}, {1, 7}},
        {"a quote inside the text is kept", "a\"b", "a\"b", {{1, prompt_row("a\"b")}}, {1, 6}},
        {"a blank before the quote makes it a character",
         " \"x\"",
         " \"x\"",
         {{1, prompt_row(" \"x\"")}},
         {1, 7}},
        {"a comma outside quotes is refused", "a,b", "ab", {{1, prompt_row("ab")}}, {1, 5}},
        {"blanks are kept", "  name  ", "  name  ", {{1, prompt_row("  name  ")}}, {1, 11}},
        {"Backspace", "abc\b", "ab", {{1, prompt_row("ab")}}, {1, 5}},
        {"Backspace on an empty line does nothing",
         "\b\bab",
         "ab",
         {{1, prompt_row("ab")}},
         {1, 5}},
        {"Tab after 3 bytes adds 5 blanks", "abc\t", "abc     ", {{1, prompt_row("abc")}}, {1, 11}},
        {"Tab after 8 bytes adds 8 blanks",
         "abcdefgh\t",
         "abcdefgh        ",
         {{1, prompt_row("abcdefgh")}},
         {1, 19}},
        {"Tab blanks after a closing quote are refused",
         "\"ab\"\t",
         "ab",
         {{1, prompt_row("\"ab\"")}},
         {1, 7}},
        {"Ctrl+G rings and is not stored",
         "a\ab",
         "ab",
         {{1, prompt_row("ab")}},
         {1, 5},
         {},
         false,
         1},
        {"extended keys are skipped", "a\0Kb\0S\0;c"s, "abc", {{1, prompt_row("abc")}}, {1, 6}},
        {"control keys that do nothing",
         "a\n\v\f\x1c\x1d\x1e\x1f"
         "b",
         "ab",
         {{1, prompt_row("ab")}},
         {1, 5}},
        {"Esc is stored as byte 27", "a\x1b", "a\x1b", {{1, prompt_row("a\x1b")}}, {1, 5}},
        {"the stop request returns at once",
         "abc",
         "abc",
         {{1, prompt_row("abc")}},
         {1, 6},
         {},
         true},
        {"255 bytes: further keys are ignored", x255 + "yz", x255, rows_of_255('x'), {4, 18}},
        {"255 bytes: Backspace and a key still work",
         x255 + "yz\bw",
         x255.substr(0, 254) + "w",
         rows_of_255('w'),
         {4, 18}},
        {"a line wrapped onto the next row",
         "123456789A",
         "123456789A",
         {{3, row_of('c', 70, "? 123456789")}, {4, row_of('d', 1, "A")}},
         {4, 2},
         mid_page},
        {"Backspace after a wrap gives the next row back",
         "123456789A\b",
         "123456789",
         {{3, row_of('c', 70, "? 123456789")}},
         {3, 80, true},
         mid_page},
        {"Backspaces after a wrap that scrolled give every row back",
         "123456789AB\b\b\b",
         "12345678",
         {{24, row_of('x', 70, "? 12345678")}},
         {24, 80},
         region_bottom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LineRun run = type_line(c);
        EXPECT_TRUE(run.every_key_taken);
        EXPECT_EQ(run.answer, c.answer);
        EXPECT_EQ(run.bells, c.bells);

        const ConsoleState start = start_page(c.start);
        for (int row = 1; row <= page_rows; ++row) {
            std::string expected = start.row_text(row);
            for (const auto& [changed, text] : c.rows) {
                if (changed == row) {
                    expected = text;
                }
            }
            EXPECT_EQ(run.typed.row_text(row), expected) << "row " << row;
        }
        EXPECT_EQ(run.typed.cursor_row, c.cursor.row);
        EXPECT_EQ(run.typed.cursor_column, c.cursor.column);
        EXPECT_EQ(run.typed.pending_wrap, c.cursor.pending_wrap);
        EXPECT_TRUE(run.typed.cursor_shown);

        if (c.stopped) {
            // No new line, and the cursor stays shown.
            EXPECT_EQ(run.after, run.typed);
            continue;
        }
        // Enter moves to column 1 of the next row (the bottom row of the
        // region scrolls instead) and hides the cursor again.
        EXPECT_EQ(run.after.cursor_column, 1);
        EXPECT_EQ(run.after.cursor_row, c.cursor.row < 24 ? c.cursor.row + 1 : 24);
        EXPECT_FALSE(run.after.pending_wrap);
        EXPECT_FALSE(run.after.cursor_shown);
        if (c.cursor.row < 24) {
            EXPECT_EQ(run.after.page, run.typed.page);
        }
    }
}

}  // namespace
}  // namespace plyswap::console
