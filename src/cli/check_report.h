// A file's check as people read it, a line each, and as one JSON object on
// one line for scripts (its fields are described in the README).
#pragma once

#include <string>
#include <vector>

#include "conversion/file_check.h"

namespace plyswap::cli {

// "scan.ply: ok, binary little-endian 1.0, vertex 35,947, face 69,451",
// or a line for each problem found, then how many more there were.
std::vector<std::string> check_lines(const std::string& name, const conversion::FileCheck& check);

std::string check_json(const std::string& name, const conversion::FileCheck& check);

// "ok", "warnings" or "errors".
std::string check_verdict(const conversion::FileCheck& check);

}  // namespace plyswap::cli
