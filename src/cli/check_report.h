// A file's check as people read it, a line each, and as one JSON object on
// one line for scripts (its fields are described in the README).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"

namespace plyswap::cli {

// "scan.ply: ok, binary little-endian 1.0, vertex 35,947, face 69,451",
// or a line for each problem found, then how many more there were, then
// the cause behind them where one is known.
std::vector<std::string> check_lines(const std::string& name, const check::FileCheck& check,
                                     const check::Cause* cause = nullptr);

// The object as JSON text, written in pieces as it is made, through
// `write`: a header of many elements or properties makes a long line, which
// is never held whole. The line's end is not written.
// `with_stats`: the figures too, as the member "stats" (null when the body
// was not walked).
void write_check_json(const std::string& name, const check::FileCheck& check,
                      const std::function<void(std::string_view)>& write,
                      const check::Cause* cause = nullptr, bool with_stats = false);

// The object of a file that could not be opened or read: the verdict
// "unreadable", and the reason as the error line gives it after the name.
std::string unreadable_json(const std::string& name, const std::string& reason);

// "ok", "warnings" or "errors".
std::string check_verdict(const check::FileCheck& check);

}  // namespace plyswap::cli
