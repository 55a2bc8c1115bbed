/*
 * Builds the texts a whole-run test compares against or types: the page a finished run should
 * leave, the input script, long text cut into rows, and file names padded to a set length.
 */
#include "whole/page_rows.h"

#include "support/headless_run.h"

#include <stdexcept>

namespace plyswap::testing {

const Rows& banner_rows() {
    static const Rows rows = {
        "Software by Tovenmark tovenmark@example.com",
        "Input files and output files must be 8 characters prefix",
        "and 3 character suffix (DOS standard).",
        " Beta software use at your own risk.",
        "",
        " This program will only read BINARY ply files",
        " it will NOT read ASCII ply files. The output will",
        " be 3 files: one VRML, one Inventor and one STL",
    };
    return rows;
}

Rows expected_page(const std::string& in, const std::string& out, const Rows& messages) {
    Rows page = banner_rows();
    for (const std::string& row : {input_prompt_row, "? " + in, output_prompt_row, "? " + out,
                                   std::string(), " " + in + " > " + out}) {
        page.push_back(row);
    }
    page.insert(page.end(), messages.begin(), messages.end());
    // Banner and dialogue fill rows 1 to 14, so ten message rows fit; resize cuts off further ones
    // or adds empty rows, which puts the closing text on row 25.
    page.resize(24);
    page.push_back(press_any_key);
    return page;
}

std::string convert_script(const std::string& in, const std::string& out) {
    return type_line(in) + type_line(out) + "wait Press any key\nkey space\n";
}

Rows wrapped(const std::string& text) {
    Rows rows;
    // 170 bytes give rows of 80, 80 and 10; an empty text gives no rows.
    for (std::size_t at = 0; at < text.size(); at += 80) {
        rows.push_back(text.substr(at, 80));
    }
    return rows;
}

std::string name_of_length(const std::string& folder, const std::string& file, std::size_t length) {
    std::string name = folder + "/";
    const std::size_t fixed = name.size() + file.size();
    if (fixed > length) {
        throw std::invalid_argument("folder name too long for the wanted length");
    }
    // Folder "ab", file "c.ply" and length 11: 8 bytes are fixed and 3 are missing, so one "/" and
    // one "./" give "ab//./c.ply".
    if ((length - fixed) % 2 != 0) {
        name += "/";
    }
    while (name.size() + file.size() < length) {
        name += "./";
    }
    return name + file;
}

}  // namespace plyswap::testing
