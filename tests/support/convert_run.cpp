/*
 * Starts the built converter with a test's arguments and examines what can be seen of it
 * afterwards: folder entries and help text. The search for temporary files filters the sorted
 * folder listing, so it keeps that order. Parsing the help works on text alone and runs nothing.
 */
#include "support/convert_run.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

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
        // The mark may stand anywhere in the name, not just at its start.
        if (name.find(".plyswap-") != std::string::npos) {
            found.push_back(name);
        }
    }
    return found;
}

std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    // Iteration order is unspecified, hence the sort below. Subfolders are listed but not entered,
    // and a folder that cannot be opened throws.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::vector<std::string>> options_listed(const std::string& help) {
    std::vector<std::vector<std::string>> options;
    std::istringstream lines(help);
    std::string line;
    // Without this exact heading the text is used up here, and the result is empty.
    while (std::getline(lines, line) && line != "Options:") {
    }
    // "  -q,--quiet   No progress...", "  --to ascii|big|little  Write...":
    // the names are the first word; a description's own lines start further in.
    // The names are split at commas, each "-" or "--" and the letters and
    // dashes after it (an option's argument, after a space, is not part).
    while (std::getline(lines, line) && !line.empty()) {
        if (!line.starts_with("  -")) {
            continue;
        }
        // In "  -q,--quiet   No..." the space is at 12, so 10 characters are taken from 2. With no
        // space, substr stops at the line's end.
        const std::string names = line.substr(2, line.find(' ', 2) - 2);
        options.emplace_back();
        std::istringstream parts(names);
        for (std::string part; std::getline(parts, part, ',');) {
            std::size_t end = part.find_first_not_of('-');
            while (end < part.size() &&
                   (std::islower(static_cast<unsigned char>(part[end])) || part[end] == '-')) {
                ++end;
            }
            // Dashes alone, as in "--", give npos on both sides and are dropped; "--to=x" is kept
            // as "--to".
            if (part.starts_with("-") && end > part.find_first_not_of('-')) {
                options.back().push_back(part.substr(0, end));
            }
        }
    }
    return options;
}

}  // namespace plyswap::testing
