/*
 * Puts the converter's path, fixed at compile time by PLYSWAP_CONVERT, before a test's arguments
 * and hands the whole to run_command_line; the other functions list a folder and search names or
 * text for the checks afterwards.
 */
#include "support/convert_run.h"

#include <algorithm>
#include <filesystem>

namespace plyswap::testing {

const std::string convert_command = PLYSWAP_CONVERT;

CommandResult run_convert(const std::vector<std::string>& arguments,
                          const CommandOptions& options) {
    std::vector<std::string> command{convert_command};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_command_line(command, options);
}

std::vector<std::string> leftovers(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : folder_names(folder)) {
        // The marker counts anywhere in the name, not just at its start.
        if (name.find(".plyswap-") != std::string::npos) {
            found.push_back(name);
        }
    }
    return found;
}

std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    // directory_iterator promises no order, so sorting makes lists comparable, those of
    // leftovers() included.
    std::sort(names.begin(), names.end());
    return names;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace plyswap::testing
