// plyswap-convert's word to the caller: the most severe exit status over
// several files whatever their order, usage errors and the help (every
// option in an example), and file names with control bytes printed so each
// message stays one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/convert_run.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"

namespace plyswap::testing {
namespace {

// The final line feed counts: the usage test expects a message's line, then this line, and nothing
// after it.
const std::string usage_hint = "Try 'plyswap-convert --help' for more information.\n";

// Counts occurrences that do not overlap, as each search starts just past the last match: "aa" is
// found once in "aaa". The part must not be empty, or the search would stay at one place and never
// end.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

TEST(ConvertMessages, SeveralFilesEndWithTheMostSevereStatusInAnyOrder) {
    TempFolder folder;
    const Mesh mesh = sample_mesh(3, 2);
    Bytes cut = encode_ply(mesh, ByteOrder::big);
    // One byte short of the body its header declares.
    cut.pop_back();
    // Each kind of file in place, and the status it gives on its own: 0, 0,
    // 1, 4, 4, and 3 for "missing", which is never made.
    const std::map<std::string, Bytes> contents = {
        {"ok", encode_ply(mesh, ByteOrder::big)},
        {"ok2", encode_ply(mesh, ByteOrder::little)},
        {"refused",
         bytes_of("plx\nformat binary_big_endian 1.0\nelement vertex 1\nend_header\n1\n")},
        {"tail", concat_bytes(encode_ply(mesh, ByteOrder::big), bytes_of("more"))},
        {"cut", cut},
    };
    // The names are keys of the contents above, apart from "missing"; the status is the one
    // expected of a single run given them all.
    struct Case {
        std::vector<std::string> files;
        int status;
    };
    // Severity does not follow the numbers: 3 outranks 1, 1 outranks 4, and 4 outranks 0. So
    // "refused" with "tail" ends with 1, though 4 is the greater number.
    const std::vector<Case> cases = {
        {{"missing", "refused", "tail", "ok"}, 3},
        {{"missing", "cut"}, 3},
        {{"missing", "ok"}, 3},
        {{"refused", "tail", "ok"}, 1},
        {{"refused", "cut"}, 1},
        {{"tail", "cut", "ok"}, 4},
        {{"tail", "ok"}, 4},
        {{"ok", "ok2"}, 0},
    };
    // Taken by copy, since the list of names is reordered below and the cases are const.
    for (Case c : cases) {
        // std::next_permutation goes through every order only when it starts from the sorted one;
        // the four names of the first case then give 24 runs.
        std::sort(c.files.begin(), c.files.end());
        do {
            std::string order;
            std::vector<std::string> arguments{"--in-place"};
            for (const std::string& name : c.files) {
                order += name + " ";
                arguments.push_back(folder / (name + ".ply"));
                // Written afresh for each order, because the run before converted files in place.
                // A name without contents is still passed as an argument, but gets no file.
                if (contents.count(name) > 0) {
                    write_bytes(folder / (name + ".ply"), contents.at(name));
                }
            }
            SCOPED_TRACE(order);
            EXPECT_EQ(run_convert(arguments).status, c.status);
        } while (std::next_permutation(c.files.begin(), c.files.end()));
    }
}

TEST(ConvertMessages, UsageErrorsNameTheCommandAndPointToTheHelp) {
    TempFolder folder;
    const std::string in = folder / "in.ply";
    write_bytes(in, encode_ply(sample_mesh(3, 2), ByteOrder::big));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"no file", {}, "no file named"},
        {"--in-place without a file", {"--in-place"}, "no file named"},
        {"one name", {in}, "needs INPUT and OUTPUT"},
        {"three names", {in, in, in}, "needs INPUT and OUTPUT"},
        {"an unknown option", {"--bogus", in, in}, "--bogus"},
        {"a byte order that is none", {"--to", "middle", in, in}, "middle"},
        {"standard input in place", {"--in-place", "-"}, "standard input"},
        {"an empty OUTPUT", {in, ""}, "OUTPUT is an empty name"},
        {"an empty INPUT", {"", in}, "INPUT is an empty name"},
        {"an empty FILE in place", {"--in-place", in, ""}, "a FILE named is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult result = run_convert(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("plyswap-convert: ")) << result.err;
        EXPECT_TRUE(result.err.ends_with("\n" + usage_hint)) << result.err;
        // Two line feeds in all, and the hint's check above accounts for both, so the message
        // itself is a single line.
        EXPECT_EQ(count_of(result.err, "\n"), 2u) << result.err;
        EXPECT_TRUE(contains(result.err, c.says)) << result.err;
    }
    // Several cases name this file as OUTPUT or convert it in place. In the last one it comes
    // before the empty name, so the names have to be checked before the first file is converted.
    EXPECT_EQ(read_bytes(in), encode_ply(sample_mesh(3, 2), ByteOrder::big));
    // Nothing was made beside the input, nor where the command ran.
    EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"in.ply"});
    EXPECT_EQ(leftovers("."), std::vector<std::string>{});
}

TEST(ConvertMessages, HelpShowsEachFormOnce) {
    const CommandResult help = run_convert({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: plyswap-convert [OPTIONS] INPUT OUTPUT\n"))
        << help.out;
    EXPECT_EQ(count_of(help.out, "plyswap-convert [OPTIONS] INPUT OUTPUT"), 1u) << help.out;
    EXPECT_EQ(count_of(help.out, "plyswap-convert [OPTIONS] --in-place FILE..."), 1u) << help.out;
    // No list of the option library's own making, a --to that says what
    // happens to a file already in the encoding, and every exit status.
    EXPECT_FALSE(contains(help.out, "Positionals")) << help.out;
    EXPECT_TRUE(contains(help.out, "one already in it: copied, or left in place")) << help.out;
    for (const std::string status : {"  0 ", "  1 ", "  2 ", "  3 ", "  4 ", "  130 "}) {
        // The line feed ties the number to the start of a line, and the space after it keeps "  1
        // " from matching the line for 130.
        EXPECT_EQ(count_of(help.out, "\n" + status), 1u) << status << help.out;
    }
}

// Each option the help lists is shown at work in one of its examples (the
// help and the version aside), so a new option cannot come without one.
TEST(ConvertMessages, HelpShowsEveryOptionInAnExample) {
    const CommandResult help = run_convert({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::size_t examples = help.out.find("\nExamples:\n");
    ASSERT_NE(examples, std::string::npos) << help.out;
    std::vector<std::string> commands;
    // 11 is the length of the heading searched for, both its line feeds included, so reading
    // starts at the first line below it. The examples end at the first empty line or at the end of
    // the help.
    std::istringstream lines(help.out.substr(examples + 11));
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        if (line.starts_with("  plyswap-convert ")) {
            // The added space lets an option that ends the line be found by the search below,
            // which wants a space on both sides.
            commands.push_back(line + " ");
        }
    }
    const std::vector<std::vector<std::string>> options = options_listed(help.out);
    // Guards the loop below, which would pass without checking anything if no options were found
    // in the help.
    EXPECT_GE(options.size(), 15u);
    for (const std::vector<std::string>& names : options) {
        // Relies on the long name being the last of an option's names.
        if (names.back() == "--help" || names.back() == "--version") {
            continue;
        }
        // The option under one of its names.
        const bool shown =
            std::any_of(commands.begin(), commands.end(), [&](const std::string& command) {
                return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                    // With the spaces, a name is not found inside a longer option that begins with
                    // it.
                    return contains(command, " " + name + " ");
                });
            });
        EXPECT_TRUE(shown) << names.back() << help.out;
    }
}

TEST(ConvertMessages, ACountOfNamesInTheRightNumber) {
    TempFolder folder;
    const std::string in = folder / "in.ply";
    write_bytes(in, encode_ply(sample_mesh(3, 2), ByteOrder::big));
    // The closing bracket and line feed pin the count to the end of its line, so "1 names" would
    // fail as well.
    EXPECT_TRUE(contains(run_convert({in}).err, "(1 name given)\n"));
    EXPECT_TRUE(contains(run_convert({in, in, in}).err, "(3 names given)\n"));
}

TEST(ConvertMessages, ControlBytesInNamesArePrintedEscaped) {
    TempFolder folder;
    // The wrong first line makes the run fail with two messages, each of which has to carry the
    // escaped name.
    const std::string refused =
        "plx\nformat binary_big_endian 1.0\nelement vertex 1\nend_header\n1\n";
    struct Case {
        const char* name;
        std::string file;
        std::string shown;
    };
    // Line feed, tab and carriage return are shown by their short escapes, the other control bytes
    // as \x and two hex digits: the bell, written \a in the source, comes out as \x07.
    const std::vector<Case> cases = {
        {"a line feed", "two\nlines.ply", "two\\nlines.ply"},
        {"an escape sequence", "\x1b[31mred.ply", "\\x1b[31mred.ply"},
        {"a tab and a carriage return", "a\tb\r.ply", "a\\tb\\r.ply"},
        {"a bell and DEL", "ring\a\x7f.ply", "ring\\x07\\x7f.ply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(folder / c.file, refused);
        // The refused file stays in place and serves as INPUT for the second run below.
        const CommandResult result = run_convert({"--in-place", folder / c.file});
        EXPECT_EQ(result.status, 1);
        const std::string shown = "plyswap-convert: " + folder.path() + "/" + c.shown;
        EXPECT_EQ(result.err, shown + ": Can not read this type of file\n" + shown +
                                  ": Header does not have 'ply' as 1st line\n");
        // An output's name too, refused before anything is read.
        const std::string missing = folder / ("no " + c.file + "/out.ply");
        // The folder named in this OUTPUT is never made. Status 3 and a message about OUTPUT alone
        // show that it was tried before the input, which would have given 1.
        const CommandResult unwritable = run_convert({folder / c.file, missing});
        EXPECT_EQ(unwritable.status, 3);
        EXPECT_EQ(unwritable.err, "plyswap-convert: " + folder.path() + "/no " + c.shown +
                                      "/out.ply: No such file or directory\n");
    }
}

}  // namespace
}  // namespace plyswap::testing
