// plyswap-convert as the whole-run tests start it, and what they look at
// after it: the temporary files it may have left in a folder.
#pragma once

#include <string>
#include <vector>

#include "support/command_run.h"

namespace plyswap::testing {

// The built command's path.
extern const std::string convert_command;

CommandResult run_convert(const std::vector<std::string>& arguments,
                          const CommandOptions& options = {});

// The names of the command's temporary files in `folder`: none, if all
// went well.
std::vector<std::string> leftovers(const std::string& folder);

// The names in `folder`, sorted: what a run created or removed there.
std::vector<std::string> folder_names(const std::string& folder);

bool contains(const std::string& text, const std::string& part);

// The options a --help lists: for each line of its "Options:" list, the
// names before the description, long and short ("-q", "--quiet").
std::vector<std::vector<std::string>> options_listed(const std::string& help);

}  // namespace plyswap::testing
