// Line input fed with any keys, one at a time as a typist would, and Enter
// when they run out: it returns holding at most 255 bytes, the answer the
// prompt's rules give for those keys and none of the keys that act instead
// of typing; the page shows "? " and the line, and the cursor stands at the
// start of the row below it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard_buffer.h"
#include "console/line_input.h"
#include "support/check.h"
#include "support/fake_platform.h"
#include "support/fuzz_input.h"
#include "support/line_model.h"
#include "values/numbers.h"

using namespace plyswap;
using fuzz::FuzzInput;
using fuzz::LineModel;

namespace {

constexpr console::KeyEntry enter_key{13, 0x1C};
constexpr std::string_view prompt = "? ";

// A byte is a character key; 0 and the next byte are an extended key (or
// the key 0 when that byte is 0 too).
console::KeyEntry next_key(FuzzInput& input) {
    const std::uint8_t character = input.byte();
    return {character, character == 0 ? input.byte() : std::uint8_t{0}};
}

// The key as the keyboard reads it back.
std::string read_back(const console::KeyEntry& entry) {
    if (entry.character != 0 || entry.scan == 0) {
        return std::string(1, static_cast<char>(entry.character));
    }
    return std::string{'\0', static_cast<char>(entry.scan)};
}

bool acts_instead_of_typing(unsigned char byte) {
    return (byte >= 7 && byte <= 13) || (byte >= 28 && byte <= 31);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    values::set_floating_point_environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    testing::TestRuntime test;
    console::Console console(test.runtime, test.clock);
    console::KeyboardBuffer keys;
    console::LineInput line_input(console, keys, test.runtime, test.clock);

    FuzzInput input(data, size);
    std::vector<console::KeyEntry> fed;
    bool enter_fed = false;
    std::size_t sleeps = 0;
    const std::size_t sleep_limit = 16 * (size + 16);
    // The program thread sleeps while it waits for a key: the typist's turn.
    test.clock.set_hook([&](unsigned) {
        FUZZ_CHECK(++sleeps <= sleep_limit, "line input takes the keys it waits for");
        if (!keys.empty()) {
            return;
        }
        if (!input.empty()) {
            fed.push_back(next_key(input));
            keys.push(fed.back());
        } else if (!enter_fed) {
            enter_fed = true;
            fed.push_back(enter_key);
            keys.push(enter_key);
        }
    });

    console.print_text(prompt);
    values::TextString target;
    line_input.input_line(target);

    LineModel model;
    for (const console::KeyEntry& entry : fed) {
        model.key(read_back(entry));
    }
    FUZZ_CHECK(model.ended(), "line input returns only at Enter");
    FUZZ_CHECK(!test.runtime.flags().stop_request.load() && !test.runtime.error_pending(),
               "typing raises nothing");
    FUZZ_CHECK(target.size() <= 255, "line input never holds more than 255 bytes");
    for (const char byte : target) {
        FUZZ_CHECK(!acts_instead_of_typing(static_cast<unsigned char>(byte)),
                   "keys that act are never typed");
    }
    FUZZ_CHECK(LineModel::valid_answer(model.line()), "the line stays a valid answer");
    const console::ParsedLine parsed = console::parse_answer(model.line());
    FUZZ_CHECK(parsed.valid && parsed.field == model.answer(),
               "parse_answer reads the line as the rules do");
    FUZZ_CHECK(target == model.answer(), "the answer is what the keys typed");

    // The page: "? " and the line from the top left, row after row.
    const console::ConsoleState page = console.snapshot();
    std::string shown = std::string(prompt) + model.line();
    const std::size_t rows_used =
        (shown.size() + console::page_columns - 1) / console::page_columns;
    shown.resize(console::page_columns * console::page_rows, ' ');
    for (int row = 1; row <= console::page_rows; ++row) {
        FUZZ_CHECK(page.row_text(row) ==
                       shown.substr(static_cast<std::size_t>(row - 1) * console::page_columns,
                                    console::page_columns),
                   "the page shows the prompt and the line");
    }
    // A bell in column 80 moves the cursor to the next row first.
    const int row_below = static_cast<int>(rows_used) + 1;
    FUZZ_CHECK(page.cursor_column == 1 && (page.cursor_row == row_below ||
                                           (model.bell_rung() && page.cursor_row == row_below + 1)),
               "the cursor stands at the start of the row below the line");
    return 0;
}
