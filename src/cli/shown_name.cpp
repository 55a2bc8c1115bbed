/*
 * Gives the text for a file name in messages: "-" becomes the stream's words, other names go
 * through values::escaped_bytes.
 */
#include "cli/shown_name.h"

#include "values/shown_bytes.h"

namespace plyswap::cli {

std::string escaped(std::string_view text) {
    return values::escaped_bytes(text);
}

std::string shown_input(const std::string& name) {
    return name == "-" ? "standard input" : escaped(name);
}

std::string shown_output(const std::string& name) {
    return name == "-" ? "standard output" : escaped(name);
}

}  // namespace plyswap::cli
