/*
 * Walks the text once, copying bytes from 0x20 up, except DEL, unchanged and spelling out the
 * rest; a backslash already in the text is not doubled.
 */
#include "values/shown_bytes.h"

namespace plyswap::values {

std::string escaped_bytes(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes above 127 would otherwise compare below 0x20 and be escaped.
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
            shown += "\\x";
            shown.push_back(hex[byte >> 4]);
            shown.push_back(hex[byte & 15]);
        }
    }
    return shown;
}

}  // namespace plyswap::values
