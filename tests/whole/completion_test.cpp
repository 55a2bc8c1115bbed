// The bash completion of plyswap-convert, run as bash runs it: the script
// sourced, the function it registered for the command called with the
// words bash would have broken the line into, COMPREPLY read back. Every
// option the command's --help lists is offered and nothing else, so the two
// cannot drift apart; encodings after --to, the float text forms, type
// words on either side of --cast's '=' and after a list's ':', and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/convert_run.h"
#include "support/temp_folder.h"

namespace plyswap::testing {
namespace {

using Words = std::set<std::string>;

// What the completion offers for a line broken into `words`, the last the
// one being completed, typed in `folder`.
Words completed(const std::vector<std::string>& words, const std::string& folder = ".") {
    const std::string script = R"(
        source "$0" || exit 9
        cd "$1" && shift || exit 7
        registered=$(complete -p plyswap-convert) || exit 8
        function=${registered##*-F }
        function=${function%% *}
        COMP_WORDS=(plyswap-convert "$@")
        COMP_CWORD=$#
        "$function" plyswap-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf '%s\n' "${COMPREPLY[@]}")";
    std::vector<std::string> command{"/bin/bash", "--norc",           "--noprofile", "-c",
                                     script,      PLYSWAP_COMPLETION, folder};
    command.insert(command.end(), words.begin(), words.end());
    const CommandResult result = run_command_line(command);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    Words offered;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            offered.insert(line);
        }
    }
    return offered;
}

const Words type_words = {"char",  "uchar",  "short",   "ushort", "int",   "uint",
                          "float", "double", "int8",    "uint8",  "int16", "uint16",
                          "int32", "uint32", "float32", "float64"};

TEST(Completion, OffersEveryOptionTheHelpListsAndNoOther) {
    const CommandResult help = run_convert({"--help"});
    ASSERT_EQ(help.status, 0);
    Words listed;
    for (const std::vector<std::string>& names : options_listed(help.out)) {
        listed.insert(names.begin(), names.end());
    }
    // The help's list read right: its forms, reshaping and checking.
    for (const std::string option :
         {"--help", "--to", "--in-place", "--merge", "--keep", "--drop", "--rename", "--cast",
          "--plain-header", "--float-text", "--quiet", "-q", "--check", "--json", "--strict"}) {
        EXPECT_EQ(listed.count(option), 1u) << option;
    }
    EXPECT_EQ(completed({"-"}), listed);
    Words long_ones;
    std::copy_if(listed.begin(), listed.end(), std::inserter(long_ones, long_ones.end()),
                 [](const std::string& option) { return option.starts_with("--"); });
    EXPECT_EQ(completed({"--"}), long_ones);
    EXPECT_EQ(completed({"--ca"}), Words{"--cast"});
    EXPECT_EQ(completed({"--to", "big", "--pl"}), Words{"--plain-header"});
}

TEST(Completion, EncodingsAfterTo) {
    EXPECT_EQ(completed({"--to", ""}), (Words{"ascii", "big", "little"}));
    EXPECT_EQ(completed({"--to", "l"}), Words{"little"});
    EXPECT_EQ(completed({"--drop", "vertex.nx", "--to", "b"}), Words{"big"});
    // --to=l, which bash breaks at the '=': only the part after it is replaced.
    EXPECT_EQ(completed({"--to", "=", "l"}), Words{"little"});
    EXPECT_EQ(completed({"--to", "="}), (Words{"ascii", "big", "little"}));
    EXPECT_EQ(completed({"--to", "x"}), Words{});
}

TEST(Completion, FloatTextForms) {
    EXPECT_EQ(completed({"--float-text", ""}), (Words{"shortest", "double"}));
    EXPECT_EQ(completed({"--float-text", "=", "d"}), Words{"double"});
}

TEST(Completion, TypeWordsOnEitherSideOfCast) {
    // --cast vertex.x=, broken by bash at the '='.
    EXPECT_EQ(completed({"--cast", "vertex.x", "=", ""}), type_words);
    EXPECT_EQ(completed({"--cast", "vertex.x", "="}), type_words);
    EXPECT_EQ(completed({"--cast", "vertex.x", "=", "fl"}), (Words{"float", "float32", "float64"}));
    // A list's COUNT:ITEM, broken at the ':' too.
    EXPECT_EQ(completed({"--cast", "face.vertex_indices", "=", "uchar", ":", "in"}),
              (Words{"int", "int8", "int16", "int32"}));
    EXPECT_EQ(completed({"--cast", "face.vertex_indices", "=", "uchar", ":"}), type_words);
    // --cast=vertex.x=dou
    EXPECT_EQ(completed({"--cast", "=", "vertex.x", "=", "dou"}), Words{"double"});
    // On the left, a type word selects the properties of that type.
    EXPECT_EQ(completed({"--cast", "dou"}), Words{"double="});
    EXPECT_EQ(completed({"--cast", "vertex.x"}), Words{});
}

TEST(Completion, FilesOtherwiseAndNothingForNames) {
    TempFolder folder;
    write_file(folder / "scan.ply", "");
    write_file(folder / "splat.ply", "");
    write_file(folder / "mesh.ply", "");
    const std::string s = folder / "s";
    const Words both = {folder / "scan.ply", folder / "splat.ply"};
    EXPECT_EQ(completed({s}), both);
    EXPECT_EQ(completed({"--to", "little", s}), both);
    EXPECT_EQ(completed({"--check", "--json", folder / "m"}), Words{folder / "mesh.ply"});
    EXPECT_EQ(completed({"--merge", folder / "scan.ply", s}), both);
    // After "--", a name that starts with '-' is a file too.
    write_file(folder / "--odd.ply", "");
    EXPECT_EQ(completed({"--", "--o"}, folder.path()), Words{"--odd.ply"});
    EXPECT_EQ(completed({"--o"}, folder.path()), Words{});
    // Selectors and renames name the file's own parts: nothing is offered.
    EXPECT_EQ(completed({"--keep", ""}), Words{});
    EXPECT_EQ(completed({"--drop", s}), Words{});
    EXPECT_EQ(completed({"--rename", ""}), Words{});
}

}  // namespace
}  // namespace plyswap::testing
