// Line input at the "? " prompt: echoes what is typed, takes Backspace back
// by redrawing from a snapshot of the screen, fills Tab to the next multiple
// of 8 bytes, and refuses any key that would make the line an invalid answer
// (a comma outside quotes, anything after a closing quote). At most 255 bytes.
#pragma once

#include <string>

#include "console/console.h"
#include "console/keyboard_buffer.h"
#include "platform/clock.h"
#include "runtime/runtime.h"
#include "values/text.h"

namespace plyswap::console {

class LineInput {
public:
    LineInput(Console& console, KeyboardBuffer& keys, runtime::Runtime& runtime,
              platform::Clock& clock)
        : console_(console), keys_(keys), runtime_(runtime), clock_(clock) {}

    // Reads one line into `target` and moves to the next row. Returns early,
    // with `target` holding what was valid so far, when an error is pending on
    // entry or the stop request comes while it waits for a key.
    void input_line(values::TextString& target);

private:
    Console& console_;
    KeyboardBuffer& keys_;
    runtime::Runtime& runtime_;
    platform::Clock& clock_;  // the waits for a key
};

// The answer a line stands for: its one field, without enclosing quotes.
// Empty when the line is no valid answer.
struct ParsedLine {
    bool valid = true;
    values::TextString field;
};
ParsedLine parse_answer(const values::TextString& line);

}  // namespace plyswap::console
