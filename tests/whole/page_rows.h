// Expected pages for whole runs: the fixed texts of the dialogue, and rows
// of a long text cut at the page width.
#pragma once

#include <string>
#include <vector>

namespace plyswap::testing {

using Rows = std::vector<std::string>;

// The eight banner rows as the page shows them (trailing blanks cut).
const Rows& banner_rows();
inline const std::string input_prompt_row = " ENTER BINARY PLY (.PLY) file:";
inline const std::string output_prompt_row = " Enter name of ouput 3D file (.PLY)";
inline const std::string press_any_key = "Press any key to continue";

// The page after a run that typed both names (each short enough for one
// row): banner, prompts, echo row, then `messages`, blank rows, and the
// program end on row 25.
Rows expected_page(const std::string& in, const std::string& out, const Rows& messages);

// The script that types both names and ends the run at the final wait.
std::string convert_script(const std::string& in, const std::string& out);

// A text printed from column 1, cut into rows of 80 bytes.
Rows wrapped(const std::string& text);

// A name of exactly `length` bytes naming `file` in `folder`, padded with
// "./" steps (and one "/" more when the length is odd).
std::string name_of_length(const std::string& folder, const std::string& file, std::size_t length);

}  // namespace plyswap::testing
