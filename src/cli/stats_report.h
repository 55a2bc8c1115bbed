// A file's figures (--stats) as people read them, a line each, and as the
// "stats" member of its JSON object (its fields are described in the
// README). Both are written as they are made, through a callback: a header
// of very many properties makes very many lines, never held at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "check/check.h"

namespace plyswap::cli {

// "scan.ply: binary little-endian 1.0, triangle mesh with normals", then a
// line for each element and an indented one for each of its properties.
// Nothing for a file whose header was not read to its end.
void write_stats_lines(const std::string& name, const check::FileCheck& check,
                       const std::function<void(std::string_view)>& line);

// `"stats":{...}`, without a comma before it.
void write_stats_json(const check::FileCheck& check,
                      const std::function<void(std::string_view)>& write);

}  // namespace plyswap::cli
