// The headless runner's script language, one event per line:
//   text ABC      types the bytes after "text " (\xNN any byte, \\ a backslash)
//   key NAME      presses one key, with optional shift+, ctrl+, alt+ prefixes
//   pause, break, close
//   answer yes | answer no
//   wait TEXT     waits until the page shows TEXT
//   hold next-write
//                 the program's next write of more than one byte will wait
//                 before it starts, until "release write"
//   expect write-held
//                 waits until that write is waiting
//   release write lets it go
//   expect held   waits until a pause holds the program at a statement check
//   expect final-wait
//                 ends the run once the program sits at its final wait and
//                 has found the keyboard buffer empty after every key given
// Empty lines and lines starting with '#' are skipped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/key_event.h"

namespace plyswap::headless {

struct ScriptEvent {
    enum class Kind {
        keys,
        close,
        answer,
        wait,
        hold_next_write,
        expect_write_held,
        release_write,
        expect_held,
        expect_final_wait,
    };
    Kind kind = Kind::keys;
    std::vector<platform::KeyEvent> keys;  // for keys: delivered one at a time
    bool answer_yes = false;               // for answer
    std::string text;                      // for wait
};

// Parses one script line; nullopt with `error` set when it is not one.
// An empty result (kind keys, no keys) is a line to skip.
std::optional<ScriptEvent> parse_script_line(const std::string& line, std::string& error);

// The bytes of a text event: \xNN and \\ decoded, other bytes as they are.
std::optional<std::string> decode_text(const std::string& text);

}  // namespace plyswap::headless
