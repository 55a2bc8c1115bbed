// Key translation fed with any sequence of key events, lock reports and key
// reads: the buffer never holds more than 15 entries, an event adds at most
// one and none while paused or for keys that act instead of typing; Break
// asks for the end, Pause and Ctrl with Num Lock switching on pause, the next
// key ends the pause; a read gives the oldest entry as 0, 1 or 2 bytes, two
// bytes only for an extended key and then starting with 0.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/keyboard_buffer.h"
#include "platform/key_event.h"
#include "support/check.h"
#include "support/fake_platform.h"
#include "support/fuzz_input.h"
#include "support/keyboard_model.h"
#include "values/numbers.h"

using namespace plyswap;
using console::KeyEntry;
using platform::KeyEvent;
using platform::SpecialKey;

namespace {

constexpr std::size_t buffer_room = 15;
constexpr int special_keys = static_cast<int>(SpecialKey::other) + 1;

platform::Modifiers modifiers_of(std::uint8_t bits) {
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

platform::LockStates locks_of(std::uint8_t bits) {
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

bool same(const platform::Modifiers& a, const platform::Modifiers& b) {
    return a.shift == b.shift && a.ctrl == b.ctrl && a.alt == b.alt;
}

// Every waiting entry, oldest first, left waiting.
std::vector<KeyEntry> waiting(console::KeyboardBuffer& buffer) {
    std::vector<KeyEntry> entries;
    while (const auto entry = buffer.pop()) {
        entries.push_back(*entry);
        FUZZ_CHECK(entries.size() <= buffer_room, "the buffer never holds more than 15 keys");
    }
    for (const KeyEntry& entry : entries) {
        buffer.push(entry);
    }
    return entries;
}

bool same_entry(const KeyEntry& a, const KeyEntry& b) {
    return a.character == b.character && a.scan == b.scan;
}

// The keys that give an extended entry: the function keys and the
// navigation and editing block.
bool extended_key(SpecialKey key) {
    return key <= SpecialKey::delete_key;
}

// Checks what one event added to the buffer against what the rules allow.
void check_added(const KeyEvent& event, const platform::Modifiers& held, bool may_add,
                 bool had_room, const std::vector<KeyEntry>& added) {
    FUZZ_CHECK(added.size() <= 1, "an event adds at most one key");
    FUZZ_CHECK(added.empty() || may_add,
               "no key while paused, for Break, Pause, modifiers, locks, Alt+Enter, key-up");
    if (!may_add || !had_room) {
        return;
    }
    if (event.kind == KeyEvent::Kind::special) {
        if (extended_key(event.key)) {
            FUZZ_CHECK(added.size() == 1 && added[0].character == 0 && added[0].scan != 0,
                       "an extended key gives 0 and a scan code");
        }
        return;
    }
    if (event.code >= 128) {
        FUZZ_CHECK(added.size() == 1 && added[0].character == event.code && added[0].scan == 0,
                   "a code without a key gives itself with scan code 0");
    } else if (!held.ctrl && !held.alt && event.code != 127 && !(event.code == 9 && held.shift)) {
        FUZZ_CHECK(added.size() == 1 && added[0].character == event.code,
                   "a typed character gives its own code");
    }
}

// A read gives the oldest waiting entry: one byte for a character, 0 and
// the scan code for an extended key.
void check_read(const std::string& read, std::deque<KeyEntry>& shadow) {
    if (shadow.empty()) {
        FUZZ_CHECK(read.empty(), "nothing waiting reads as nothing");
        return;
    }
    const KeyEntry oldest = shadow.front();
    shadow.pop_front();
    FUZZ_CHECK(read.size() == 1 || read.size() == 2, "a key reads as one or two bytes");
    if (read.size() == 2) {
        FUZZ_CHECK(read[0] == '\0' && oldest.character == 0 && oldest.scan != 0 &&
                       static_cast<std::uint8_t>(read[1]) == oldest.scan,
                   "two bytes are 0 and the scan code of an extended key");
    } else {
        FUZZ_CHECK(static_cast<std::uint8_t>(read[0]) == oldest.character &&
                       (oldest.character != 0 || oldest.scan == 0),
                   "one byte is the character code");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    values::set_floating_point_environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    testing::TestRuntime test;
    runtime::RunControl& flags = test.runtime.flags();
    console::KeyboardBuffer buffer;
    int presentations = 0;
    console::Keyboard keyboard(flags, buffer, [&] { ++presentations; });
    fuzz::KeyboardModel model;

    const std::uint8_t start = input.byte();
    model.held = modifiers_of(start);
    model.locks = locks_of(start >> 3);
    keyboard.set_modifiers(model.held);
    keyboard.set_lock_states(model.locks);

    std::deque<KeyEntry> shadow;
    while (!input.empty()) {
        const std::uint8_t op = input.byte() % 8;
        const std::uint8_t value = input.byte();
        const std::uint8_t bits = input.byte();
        if (op == 6) {
            check_read(console::read_key(buffer, test.runtime, test.clock), shadow);
            continue;
        }
        if (op == 7) {
            keyboard.report_lock_states(locks_of(value));
            model.report_lock_states(locks_of(value));
        } else {
            const auto key = static_cast<SpecialKey>(value % special_keys);
            KeyEvent event = op <= 2   ? KeyEvent::character(value)
                             : op <= 4 ? KeyEvent::special(key)
                                       : KeyEvent::up(key);
            if ((bits & 8) != 0) {
                event = event.with(modifiers_of(bits));
            }
            const bool had_room = shadow.size() < buffer_room;
            const bool was_suspended = flags.suspended.load();
            keyboard.handle(event);
            const bool may_add = model.handle(event);
            const std::vector<KeyEntry> now = waiting(buffer);
            FUZZ_CHECK(now.size() >= shadow.size(), "an event takes no key away");
            for (std::size_t i = 0; i < shadow.size(); ++i) {
                FUZZ_CHECK(same_entry(now[i], shadow[i]), "waiting keys stay as they were");
            }
            const std::vector<KeyEntry> added(
                now.begin() + static_cast<std::ptrdiff_t>(shadow.size()), now.end());
            FUZZ_CHECK(added.empty() || !was_suspended, "no key is added while paused");
            check_added(event, model.held, may_add, had_room, added);
            shadow.assign(now.begin(), now.end());
        }
        FUZZ_CHECK(flags.suspended.load() == model.suspended, "pausing follows the rules");
        FUZZ_CHECK(!model.suspended || flags.event_flag.load() != 0, "a pause sets the event flag");
        FUZZ_CHECK(flags.end_request.load() == model.end_request, "Break asks for the end");
        FUZZ_CHECK(presentations == model.presentations, "Alt+Enter switches the presentation");
        FUZZ_CHECK(same(keyboard.modifiers(), model.held), "the held modifiers are followed");
        FUZZ_CHECK(keyboard.lock_states() == model.locks, "the lock states are followed");
    }
    return 0;
}
