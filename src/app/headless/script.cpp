/*
 * Turns one line of a script into one event, without acting on it. The line is split at its first
 * space into a word and the rest; typed text and key names become key events, and the other words
 * set the event's kind. Each line is parsed on its own with no state kept between lines, and a
 * line that fits no form gives nullopt and an error text.
 */
#include "app/headless/script.h"

#include <cctype>
#include <map>

namespace plyswap::headless {

namespace {

using platform::KeyEvent;
using platform::Modifiers;
using platform::SpecialKey;

constexpr std::uint8_t code_enter = 13;
constexpr std::uint8_t code_line_feed = 10;
constexpr std::uint8_t code_delete = 127;

const std::map<std::string, std::uint8_t>& named_characters() {
    static const std::map<std::string, std::uint8_t> names = {
        {"enter", code_enter}, {"backspace", 8}, {"tab", 9},
        {"esc", 27},           {"space", 32},    {"delete", code_delete},
    };
    return names;
}

// Keys that have no character code. parse_key looks here before it tries the named characters.
const std::map<std::string, SpecialKey>& named_special_keys() {
    static const std::map<std::string, SpecialKey> names = {
        {"left", SpecialKey::left},      {"right", SpecialKey::right},
        {"up", SpecialKey::up},          {"down", SpecialKey::down},
        {"home", SpecialKey::home},      {"end", SpecialKey::end},
        {"pageup", SpecialKey::page_up}, {"pagedown", SpecialKey::page_down},
        {"insert", SpecialKey::insert},  {"numlock", SpecialKey::num_lock},
        {"f1", SpecialKey::f1},          {"f2", SpecialKey::f2},
        {"f3", SpecialKey::f3},          {"f4", SpecialKey::f4},
        {"f5", SpecialKey::f5},          {"f6", SpecialKey::f6},
        {"f7", SpecialKey::f7},          {"f8", SpecialKey::f8},
        {"f9", SpecialKey::f9},          {"f10", SpecialKey::f10},
        {"f11", SpecialKey::f11},        {"f12", SpecialKey::f12},
    };
    return names;
}

// The character a US keyboard types for a key with Shift held.
char shifted(char key) {
    // The two strings pair up by position: '1' stands at index 1 in the first and '!' at index 1
    // in the second. A change to one needs the same change in the other.
    static const std::string plain = "`1234567890-=[]\\;',./";
    static const std::string with_shift = "~!@#$%^&*()_+{}|:\"<>?";
    if (std::islower(static_cast<unsigned char>(key)) != 0) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    }
    const auto at = plain.find(key);
    return at == std::string::npos ? key : with_shift[at];
}

// The code the window delivers for a character key with Ctrl held: letters
// and [ \ ] give their control codes, Enter gives a line feed.
std::uint8_t with_ctrl(std::uint8_t code) {
    if (std::isalpha(code) != 0) {
        // Lower case first, so 'c' and 'C' both give 3.
        return static_cast<std::uint8_t>(std::tolower(code) - 'a' + 1);
    }
    switch (code) {
        case '[':
            return 27;
        case '\\':
            return 28;
        case ']':
            return 29;
        case code_enter:
            return code_line_feed;
        default:
            return code;
    }
}

// Strips modifier prefixes, then looks the remaining name up as a special key, a named character
// or a single character, in that order.
std::optional<ScriptEvent> parse_key(std::string name, std::string& error) {
    Modifiers modifiers;
    for (;;) {
        // Prefixes may come in any order. The length test keeps at least one character as the key,
        // so "ctrl++" is Ctrl with '+', while "shift+" alone is left whole and ends as an unknown
        // key.
        if (name.rfind("shift+", 0) == 0 && name.size() > 6) {
            modifiers.shift = true;
            name.erase(0, 6);
        } else if (name.rfind("ctrl+", 0) == 0 && name.size() > 5) {
            modifiers.ctrl = true;
            name.erase(0, 5);
        } else if (name.rfind("alt+", 0) == 0 && name.size() > 4) {
            modifiers.alt = true;
            name.erase(0, 4);
        } else {
            break;
        }
    }
    ScriptEvent event;
    if (const auto special = named_special_keys().find(name);
        special != named_special_keys().end()) {
        event.keys.push_back(KeyEvent::special(special->second).with(modifiers));
        return event;
    }
    std::uint8_t code = 0;
    if (const auto named = named_characters().find(name); named != named_characters().end()) {
        code = named->second;
    } else if (name.size() == 1) {
        // Shift changes the code of single characters only: "shift+1" gives '!', but "shift+enter"
        // keeps 13 and just carries the modifier.
        code = static_cast<std::uint8_t>(modifiers.shift ? shifted(name[0]) : name[0]);
    } else {
        error = "unknown key '" + name + "'";
        return std::nullopt;
    }
    // Applied after Shift, so "ctrl+shift+c" goes from 'c' to 'C' to 3, and "ctrl+shift+[" has
    // already become '{', which Ctrl leaves alone. Alt never changes the code.
    if (modifiers.ctrl) {
        code = with_ctrl(code);
    }
    event.keys.push_back(KeyEvent::character(code).with(modifiers));
    return event;
}

int hex_value(char digit) {
    if (std::isdigit(static_cast<unsigned char>(digit)) != 0) {
        return digit - '0';
    }
    const int lower = std::tolower(static_cast<unsigned char>(digit));
    // -1 marks a character that is no hex digit; decode_text tests for it before using the value.
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

}  // namespace

std::optional<std::string> decode_text(const std::string& text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            bytes.push_back(text[at]);
        } else if (at + 1 < text.size() && text[at + 1] == '\\') {
            bytes.push_back('\\');
            // Skips the second backslash, so that it cannot start an escape of its own.
            ++at;
        } else if (at + 3 < text.size() && text[at + 1] == 'x' && hex_value(text[at + 2]) >= 0 &&
                   hex_value(text[at + 3]) >= 0) {
            // As an example, \x1b gives 1 * 16 + 11 = 27.
            bytes.push_back(
                static_cast<char>(hex_value(text[at + 2]) * 16 + hex_value(text[at + 3])));
            at += 3;
        } else {
            // A backslash that starts neither form, or is cut off by the end of the text, makes
            // the whole text invalid instead of being typed as it is.
            return std::nullopt;
        }
    }
    return bytes;
}

std::optional<ScriptEvent> parse_script_line(const std::string& raw, std::string& error) {
    std::string line = raw;
    // getline-style reading leaves this byte on lines that end in CR LF; without the cut, "pause"
    // would not be recognised.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // Only the very first character counts: a '#' after a blank is not a comment and ends as an
    // unknown event.
    if (line.empty() || line[0] == '#') {
        return ScriptEvent{};
    }
    const auto space = line.find(' ');
    const std::string word = line.substr(0, space);
    // Just the one space is dropped, so "text  A" with two spaces types a space and then A.
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    // Starts with kind keys, so the branches that make key events only have to fill the list.
    ScriptEvent event;
    if (word == "text") {
        const auto bytes = decode_text(rest);
        if (!bytes) {
            error = "a backslash must start \\xNN or \\\\";
            return std::nullopt;
        }
        // One event per byte, with no modifiers: a capital letter arrives as its code without
        // Shift being marked.
        for (const char byte : *bytes) {
            event.keys.push_back(KeyEvent::character(static_cast<std::uint8_t>(byte)).with({}));
        }
        return event;
    }
    if (word == "key" && !rest.empty()) {
        return parse_key(rest, error);
    }
    // Words that take no argument insist on an empty rest, so "pause now" falls through to the
    // error at the end.
    if (word == "pause" && rest.empty()) {
        event.keys.push_back(KeyEvent::special(SpecialKey::pause).with({}));
        return event;
    }
    if (word == "break" && rest.empty()) {
        event.keys.push_back(KeyEvent::special(SpecialKey::break_key).with({false, true, false}));
        return event;
    }
    if (word == "close" && rest.empty()) {
        event.kind = ScriptEvent::Kind::close;
        return event;
    }
    if (word == "answer" && (rest == "yes" || rest == "no")) {
        event.kind = ScriptEvent::Kind::answer;
        event.answer_yes = rest == "yes";
        return event;
    }
    // The text is kept as written; backslash escapes are decoded for "text" lines only.
    if (word == "wait" && !rest.empty()) {
        event.kind = ScriptEvent::Kind::wait;
        event.text = rest;
        return event;
    }
    if (word == "hold" && rest == "next-write") {
        event.kind = ScriptEvent::Kind::hold_next_write;
        return event;
    }
    // "expect" has three forms, each tested with its full rest, so an unknown one matches none of
    // them and is reported below.
    if (word == "expect" && rest == "write-held") {
        event.kind = ScriptEvent::Kind::expect_write_held;
        return event;
    }
    if (word == "release" && rest == "write") {
        event.kind = ScriptEvent::Kind::release_write;
        return event;
    }
    if (word == "expect" && rest == "held") {
        event.kind = ScriptEvent::Kind::expect_held;
        return event;
    }
    if (word == "expect" && rest == "final-wait") {
        event.kind = ScriptEvent::Kind::expect_final_wait;
        return event;
    }
    // Quotes the line after the carriage return was cut, so the message holds no stray control
    // byte from the line end.
    error = "unknown event '" + line + "'";
    return std::nullopt;
}

}  // namespace plyswap::headless
