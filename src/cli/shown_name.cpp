/*
 * Makes file names printable on one line, byte by byte, with "-" swapped for a stream name instead
 * of being escaped.
 */
#include "cli/shown_name.h"

#include <cstdio>

namespace plyswap::cli {

std::string escaped(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative; the cast keeps them out of the
        // control range, so UTF-8 passes unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            shown.push_back(c);
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            shown += code;
        }
    }
    return shown;
}

std::string shown_input(const std::string& name) {
    return name == "-" ? "standard input" : escaped(name);
}

std::string shown_output(const std::string& name) {
    return name == "-" ? "standard output" : escaped(name);
}

}  // namespace plyswap::cli
