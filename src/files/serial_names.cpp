#include "files/serial_names.h"

#include <cstddef>

namespace plyswap::files {

// Grammar of the option text after the colon (letters in any case, no blanks):
//
//   options     = field { "," field }
//   field       = speed | parity | data-bits | stop-bits | option
//   speed       = digits                       first positional field
//   parity      = "N" | "E" | "O" | "S" | "M"  second positional field
//   data-bits   = "5" | "6" | "7" | "8"        third positional field
//   stop-bits   = "1" | "1.5" | "2"            fourth positional field
//   option      = "RS" | "BIN" | "ASC" | "LF" | "PE"
//               | ("CS" | "DS" | "CD" | "OP" | "TB" | "RB") [digits]
//
// The positional fields come first and in order; any of them may be empty.
// The first field that does not fit its positional place, and every field
// after it, must be an option. No option is a valid positional value, so the
// switch is never ambiguous. An empty option text is well formed.

namespace {

constexpr int lowest_port = 1;
constexpr int highest_port = 255;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equals_ignoring_case(std::string_view text, std::string_view upper_word) {
    if (text.size() != upper_word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (upper(text[i]) != upper_word[i]) {
            return false;
        }
    }
    return true;
}

bool all_digits(std::string_view text) {
    for (const char c : text) {
        if (!is_digit(c)) {
            return false;
        }
    }
    return true;
}

bool fits_position(std::size_t index, std::string_view field) {
    if (field.empty()) {
        return true;
    }
    switch (index) {
        case 0:
            return all_digits(field);
        case 1:
            return field.size() == 1 &&
                   std::string_view("NEOSM").find(upper(field[0])) != std::string_view::npos;
        case 2:
            return field == "5" || field == "6" || field == "7" || field == "8";
        case 3:
            return field == "1" || field == "1.5" || field == "2";
        default:
            return false;
    }
}

bool is_option(std::string_view field) {
    for (const std::string_view word : {"RS", "BIN", "ASC", "LF", "PE"}) {
        if (equals_ignoring_case(field, word)) {
            return true;
        }
    }
    if (field.size() < 2) {
        return false;
    }
    for (const std::string_view prefix : {"CS", "DS", "CD", "OP", "TB", "RB"}) {
        if (equals_ignoring_case(field.substr(0, 2), prefix)) {
            return all_digits(field.substr(2));
        }
    }
    return false;
}

bool options_parse(std::string_view text) {
    if (text.empty()) {
        return true;
    }
    constexpr std::size_t positional_fields = 4;
    std::size_t index = 0;
    bool in_options = false;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view field = text.substr(0, comma);
        if (!in_options && index < positional_fields && fits_position(index, field)) {
            ++index;
        } else if (is_option(field)) {
            in_options = true;
        } else {
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(comma + 1);
    }
}

// The port number's digits, checked without ever overflowing.
bool port_in_range(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value > highest_port) {
            return false;
        }
    }
    return value >= lowest_port;
}

}  // namespace

SerialName classify_serial_name(std::string_view name) {
    if (name.size() < 3 || !equals_ignoring_case(name.substr(0, 3), "COM")) {
        return SerialName::not_serial;
    }
    std::size_t end = 3;
    while (end < name.size() && is_digit(name[end])) {
        ++end;
    }
    const std::string_view digits = name.substr(3, end - 3);
    // COM, COM0..., COM01... and COMPUTER are ordinary file names.
    if (digits.empty() || digits.front() == '0' || end == name.size() || name[end] != ':') {
        return SerialName::not_serial;
    }
    if (!port_in_range(digits) || !options_parse(name.substr(end + 1))) {
        return SerialName::malformed;
    }
    return SerialName::well_formed;
}

}  // namespace plyswap::files
