// The manual pages as the packages install them, rendered by man: each
// section once and in the usual order, the command's page saying its exit
// statuses once and naming every field its JSON holds, each option that
// reshapes or merges described with an example, none of what the help
// library adds to --help, no page or file its package does not install, and
// one date on every page.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/convert_run.h"
#include "support/temp_folder.h"

namespace plyswap::testing {
namespace {

const std::string pages = PLYSWAP_MANUAL_DIR;

std::string rendered(const std::string& page) {
    const CommandResult result =
        run_command_line({"/usr/bin/env", "MANWIDTH=80", "/usr/bin/man", "-l", pages + "/" + page});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

// The section headings, in order: the lines that start with a capital.
std::vector<std::string> headings(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the running title
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] >= 'A' && line[0] <= 'Z' && line.find("   ") != 0) {
            found.push_back(line);
        }
    }
    return found;  // the running foot starts with the source's name, in small letters
}

// The text of one section, from its heading to the next.
std::string section(const std::string& text, const std::string& heading) {
    const std::size_t begin = text.find("\n" + heading + "\n");
    if (begin == std::string::npos) {
        return "";
    }
    std::size_t end = begin + heading.size() + 2;
    while (end < text.size()) {
        const std::size_t next = text.find('\n', end);
        if (next == std::string::npos ||
            (next + 1 < text.size() && text[next + 1] >= 'A' && text[next + 1] <= 'Z')) {
            return text.substr(begin, next - begin);
        }
        end = next + 1;
    }
    return text.substr(begin);
}

// The date a page carries, as its foot shows it between the source and the
// page's name ("plyswap 1.0.0     January 2026     PLYSWAP(1)").
std::string date_of(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            last = line;
        }
    }
    const std::size_t gap = last.find("  ");
    const std::size_t begin = last.find_first_not_of(' ', gap);
    const std::size_t end = last.find("  ", begin);
    return gap == std::string::npos || end == std::string::npos ? ""
                                                                : last.substr(begin, end - begin);
}

TEST(ManualPages, TheCommandsPageSaysEachThingOnceAndNamesEveryJsonField) {
    const std::string page = rendered("plyswap-convert.1.gz");
    EXPECT_EQ(headings(page),
              (std::vector<std::string>{"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS",
                                        "RESHAPING AND MERGING", "EXIT STATUS", "JSON OUTPUT",
                                        "CAUSES AND REPAIRS", "LINKS AND PERMISSIONS", "FILES",
                                        "EXAMPLES", "SEE ALSO"}));
    // What --help says in its own words is not repeated, nor its lists.
    EXPECT_FALSE(contains(page, "Positionals")) << page;
    EXPECT_FALSE(contains(page, "Exit status:")) << page;
    EXPECT_FALSE(contains(page, "Converts PLY files between")) << page;
    EXPECT_FALSE(contains(page, "Reshaping: a selector")) << page;
    EXPECT_FALSE(contains(page, "README")) << page;
    const std::string statuses = section(page, "EXIT STATUS");
    for (const std::string status : {"0", "1", "2", "3", "4", "130"}) {
        EXPECT_TRUE(contains(statuses, "\n       " + status + " ")) << status << statuses;
    }
    // The command's package has no other page to point to.
    const std::string see_also = section(page, "SEE ALSO");
    EXPECT_FALSE(contains(see_also, "plyswap(1)")) << see_also;
    EXPECT_FALSE(contains(see_also, "plyswap-headless(1)")) << see_also;

    // Every field of the objects the command writes, for a sound file, one
    // with cut and many comments, and one it cannot open.
    TempFolder folder;
    std::string header = "ply\nformat ascii 1.0\ncomment " + std::string(2000, 'c') + "\n";
    for (int i = 0; i < 1001; ++i) {
        header += "comment c\nobj_info o" + std::string(i == 0 ? 2000 : 0, 'o') + "\n";
    }
    write_file(folder / "many.ply", header + "element vertex 1\nproperty float x\nend_header\n1\n");
    const CommandResult json = run_convert(
        {"--check", "--json", folder / "many.ply", folder / "missing.ply", folder / "many.ply"});
    std::set<std::string> fields;
    std::istringstream lines(json.out);
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json object = nlohmann::json::parse(line);
        for (const auto& item : object.items()) {
            fields.insert(item.key());
        }
    }
    EXPECT_GE(fields.size(), 18u);
    const std::string described = section(page, "JSON OUTPUT");
    for (const std::string& field : fields) {
        EXPECT_TRUE(contains(described, field)) << field;
    }
}

// Each option that reshapes or merges has its paragraph in the page's
// section on them, and a command there that uses it.
TEST(ManualPages, EveryReshapingOptionIsDescribedWithAnExample) {
    const std::string reshaping =
        section(rendered("plyswap-convert.1.gz"), "RESHAPING AND MERGING");
    ASSERT_NE(reshaping, "");
    std::vector<std::string> headings;
    std::vector<std::string> commands;
    std::istringstream lines(reshaping);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("       --")) {
            headings.push_back(line + ",");
        }
        const std::size_t text = line.find_first_not_of(' ');
        if (text != std::string::npos && line.compare(text, 16, "plyswap-convert ") == 0) {
            commands.push_back(line + " ");
        }
    }
    for (const std::string option :
         {"--keep", "--drop", "--rename", "--cast", "--plain-header", "--float-text", "--merge"}) {
        const auto has = [&](const std::vector<std::string>& found, const std::string& part) {
            return std::any_of(found.begin(), found.end(),
                               [&](const std::string& each) { return contains(each, part); });
        };
        EXPECT_TRUE(has(headings, " " + option + " ") || has(headings, " " + option + ","))
            << option << reshaping;
        EXPECT_TRUE(has(commands, " " + option + " ")) << option << reshaping;
    }
}

TEST(ManualPages, TheWindowToolsPagesAndOneDateOnEveryPage) {
    const std::string window = rendered("plyswap.1.gz");
    const std::string headless = rendered("plyswap-headless.1.gz");
    const std::string command = rendered("plyswap-convert.1.gz");
    EXPECT_TRUE(contains(section(window, "SEE ALSO"), "plyswap-headless(1)"));
    EXPECT_EQ(headings(headless),
              (std::vector<std::string>{"NAME", "SYNOPSIS", "DESCRIPTION", "SCRIPT", "EXIT STATUS",
                                        "EXAMPLES", "SEE ALSO"}));
    EXPECT_NE(date_of(window), "");
    EXPECT_EQ(date_of(headless), date_of(window));
    EXPECT_EQ(date_of(command), date_of(window));
}

}  // namespace
}  // namespace plyswap::testing
