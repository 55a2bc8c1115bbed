/*
 * Reads one typed line for a prompt, checking it as an answer after every key that changes it.
 * Keys come from read_key; an ordinary one is echoed, appended to the line and judged by
 * parse_answer, and a refused byte is taken off again. Removing a byte means printing what is left
 * over a copy of the screen made at the start. The target is updated at each accepted step, so
 * Enter has nothing left to parse.
 */
#include "console/line_input.h"

#include <memory>
#include <new>

#include "console/keyboard.h"
#include "runtime/messages.h"

namespace plyswap::console {

namespace {

constexpr std::size_t line_limit = 255;
constexpr unsigned key_poll_ms = 10;
constexpr int tab_width = 8;

constexpr std::uint8_t key_bell = 7;
constexpr std::uint8_t key_backspace = 8;
constexpr std::uint8_t key_tab = 9;
constexpr std::uint8_t key_enter = 13;

// Control keys that do nothing at the prompt.
bool ignored_key(std::uint8_t code) {
    // Echoing these would move the cursor or clear the page, since print_text_on acts on them
    // instead of storing glyphs.
    return code == 10 || code == 11 || code == 12 || (code >= 28 && code <= 31);
}

// A whole copy of the visible record, or null after raising `out_of_memory_code`.
std::unique_ptr<ConsoleState> copy_of_page(const Console& console, runtime::Runtime& runtime,
                                           std::int32_t out_of_memory_code) {
    try {
        return std::make_unique<ConsoleState>(console.snapshot());
    } catch (const std::bad_alloc&) {
        runtime.raise_error(out_of_memory_code);
        return nullptr;
    }
}

}  // namespace

// An opening quote that is never closed is still valid, because the line is checked while it is
// being typed. A quote after other text is an ordinary character: a"b gives the field a"b, while
// "a,b" gives a,b. Any prefix of a valid line is valid too.
ParsedLine parse_answer(const values::TextString& line) {
    enum class Quote { none, open, closed };
    ParsedLine parsed;
    Quote quote = Quote::none;
    bool at_field_start = true;
    for (const char byte : line) {
        if (quote == Quote::closed || (byte == ',' && quote != Quote::open)) {
            // Bytes after a closing quote, or a second field: no valid answer.
            return {false, {}};
        }
        if (byte == '"' && quote == Quote::open) {
            quote = Quote::closed;
        } else if (byte == '"' && at_field_start) {
            quote = Quote::open;
        } else {
            parsed.field.push_back(byte);
            at_field_start = false;
        }
    }
    return parsed;
}

void LineInput::input_line(values::TextString& target) {
    if (runtime_.error_pending()) {
        return;
    }
    const auto snapshot =
        copy_of_page(console_, runtime_, runtime::error_code::screen_snapshot_out_of_memory);
    const auto work =
        copy_of_page(console_, runtime_, runtime::error_code::work_copy_out_of_memory);
    if (!snapshot || !work) {
        return;
    }
    const bool cursor_was_shown = console_.cursor_shown();
    console_.set_cursor_shown(true);

    values::TextString line;
    values::TextString accepted;
    int pending_spaces = 0;
    target.clear();

    // Shows the snapshot with `line` typed after it, in one step.
    const auto redraw = [&] {
        *work = *snapshot;
        console_.direct_printing_to(work.get());
        // Byte by byte, as the keys were echoed, so that wrapping falls in the same places.
        for (const char byte : line) {
            console_.print_text(std::string_view(&byte, 1));
        }
        console_.direct_printing_to(nullptr);
        console_.show(*work);
    };
    // Keeps the line when it is a valid answer; otherwise takes its last byte
    // back until it is.
    const auto parse_and_check = [&] {
        for (;;) {
            ParsedLine parsed = parse_answer(line);
            if (parsed.valid) {
                target = std::move(parsed.field);
                accepted = line;
                return;
            }
            line.pop_back();
            redraw();
        }
    };

    parse_and_check();
    for (;;) {
        values::TextString key;
        // Extended keys come as two bytes and an empty buffer as none, so both go round again.
        while (key.size() != 1) {
            if (pending_spaces > 0) {
                --pending_spaces;
                key.assign(1, ' ');
            } else {
                clock_.sleep_ms(key_poll_ms);
                key = read_key(keys_, runtime_, clock_);
            }
            if (runtime_.flags().stop_request.load()) {
                return;
            }
        }
        const auto code = static_cast<std::uint8_t>(key[0]);
        if (code == key_enter) {
            break;
        }
        if (code == key_backspace) {
            if (!line.empty()) {
                line.pop_back();
                redraw();
                parse_and_check();
            }
        } else if (code == key_tab) {
            // With 5 bytes accepted 3 spaces follow, with 8 a full 8. They pass through the loop
            // like typed spaces, ahead of buffered keys, so the length limit and the answer check
            // hold for them too.
            pending_spaces = tab_width - static_cast<int>(accepted.size() % tab_width);
        } else if (code == key_bell) {
            console_.print_text(key);
        } else if (!ignored_key(code) && accepted.size() < line_limit) {
            line = accepted;
            line += key;
            console_.print_text(key);
            parse_and_check();
        }
    }
    console_.print_newline();
    console_.set_cursor_shown(cursor_was_shown);
}

}  // namespace plyswap::console
