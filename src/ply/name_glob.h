// Names matched against the patterns a user selects elements and properties
// with: `*` any run of bytes, `?` any one byte, `[...]` one byte of a set
// (ranges as `a-z`, the set taken as all but its bytes after `!` or `^`;
// `]` first in the set stands for itself); any other byte for itself, `\`
// taking the next byte as it is.
#pragma once

#include <string_view>

namespace plyswap::ply {

// Whether the whole of `name` matches the whole of `pattern`.
bool glob_matches(std::string_view pattern, std::string_view name);

// Whether `pattern` holds any byte that is no literal: then it is a pattern,
// else a plain name.
bool is_glob(std::string_view pattern);

}  // namespace plyswap::ply
