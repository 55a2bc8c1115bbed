// Whole runs that exercise the "? " prompt: what a typed name becomes, how
// long names wrap on the page, and keys typed before the prompt.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/headless_run.h"
#include "support/temp_folder.h"
#include "whole/page_rows.h"

namespace plyswap::testing {
namespace {

// Types `typed` (script text, escapes allowed) as the input name and a plain
// output name, and lets the run end at "Press any key to continue".
HeadlessResult run_with_input(const std::string& typed_script, const std::string& out) {
    return run_headless(typed_script + "key enter\n" + type_line(out) +
                        "wait Press any key\nkey space\n");
}

bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

TEST(LineInputRuns, TypedNamesBecomeTheseFileNames) {
    TempFolder folder;
    const std::string base = folder.path() + "/";
    const std::size_t tab_blanks = 8 - (base.size() + 1) % 8;
    struct Case {
        const char* name;
        std::string typed;   // script lines, without the final Enter
        std::string stored;  // the name the input file gets
    };
    const std::vector<Case> cases = {
        {"quoted name with a blank", "text \"" + base + "my file.ply\"\n", base + "my file.ply"},
        {"comma outside quotes is refused", "text " + base + "a,b.ply\n", base + "ab.ply"},
        {"comma inside quotes is kept", "text \"" + base + "c,d.ply\n", base + "c,d.ply"},
        {"byte after closing quote is refused", "text \"" + base + "q.ply\"x\n", base + "q.ply"},
        {"tab fills to a multiple of 8", "text " + base + "t\nkey tab\ntext x.ply\n",
         base + "t" + std::string(tab_blanks, ' ') + "x.ply"},
        {"Esc is stored", "text " + base + "e\nkey esc\ntext x.ply\n", base + "e\x1bx.ply"},
        {"backspace and ctrl+h take bytes back",
         "text " + base + "bad\nkey backspace\nkey backspace\nkey ctrl+h\ntext good.ply\n",
         base + "good.ply"},
        {"arrows, function keys and ctrl+j do nothing",
         "text " + base +
             "k\nkey left\nkey f1\nkey delete\nkey ctrl+j\nkey ctrl+enter\ntext .ply\n",
         base + "k.ply"},
        {"ctrl+g rings and is not stored", "text " + base + "g\nkey ctrl+g\ntext .ply\n",
         base + "g.ply"},
        {"255 bytes at most",
         "text " + name_of_length(folder.path(), "n.ply", 250) + "ABCDEFGHIJ\n",
         base + "n.plyABCDE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_with_input(c.typed, base + "out.ply");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(exists(c.stored)) << run.errors;
        ASSERT_EQ(run.page.size(), 25u);
        EXPECT_EQ(run.page[24], press_any_key);
    }
}

TEST(LineInputRuns, KeysTypedDuringTheBannerReachThePrompt) {
    TempFolder folder;
    // The script's first keys arrive while the banner is being printed.
    const auto run = run_headless(type_line(folder / "early.ply") + type_line(folder / "o.ply") +
                                  "wait Press any key\nkey space\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.page[9], "? " + (folder / "early.ply"));
}

TEST(LineInputRuns, EchoRowPiecesWrapByThemselves) {
    TempFolder folder;
    // " " + 60-byte input name + " > " ends in column 64; a 40-byte output
    // name no longer fits and starts the next row.
    const std::string in = name_of_length(folder.path(), "in.ply", 60);
    const std::string out = name_of_length(folder.path(), "o.ply", 40);
    const auto run =
        run_headless(type_line(in) + type_line(out) + "wait Press any key\nkey space\n");
    ASSERT_EQ(run.page.size(), 25u);
    EXPECT_EQ(run.page[13], " " + in + " >");
    EXPECT_EQ(run.page[14], out);
}

TEST(LineInputRuns, LongNamesWrapRowAfterRow) {
    TempFolder folder;
    const std::string in = name_of_length(folder.path(), "in.ply", 200);
    const std::string out = name_of_length(folder.path(), "out.ply", 200);
    const auto run =
        run_headless(type_line(in) + type_line(out) + "wait Press any key\nkey space\n");
    Rows expected = banner_rows();
    expected.push_back(input_prompt_row);
    for (const auto& row : wrapped("? " + in)) {
        expected.push_back(row);
    }
    expected.push_back(output_prompt_row);
    for (const auto& row : wrapped("? " + out)) {
        expected.push_back(row);
    }
    expected.push_back("");
    // The echo: " " alone, as the input name does not fit after it; the input
    // name from column 1; " > " after it; the output name on a row of its own.
    expected.push_back("");
    Rows echo = wrapped(in);
    echo.back() += " >";
    for (const auto& row : echo) {
        expected.push_back(row);
    }
    for (const auto& row : wrapped(out)) {
        expected.push_back(row);
    }
    expected.push_back("Can not read this type of file");
    expected.push_back("Input file is empty");
    // The cursor's row after the last message.
    expected.push_back("");
    // Rows 1 to 24 scrolled; row 25 holds only the program end.
    ASSERT_GT(expected.size(), 24u);
    Rows page(expected.end() - 24, expected.end());
    page.push_back(press_any_key);
    EXPECT_EQ(run.page, page);
}

TEST(LineInputRuns, BackspaceOverAWrappedLineRestoresTheRows) {
    TempFolder folder;
    const std::string typed(100, 'b');
    std::string script = "text " + typed + "\n";
    for (int i = 0; i < 30; ++i) {
        script += "key backspace\n";
    }
    script += "text X\nwait bX\nclose\n";
    const auto run = run_headless(script);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.page.size(), 25u);
    EXPECT_EQ(run.page[9], "? " + std::string(70, 'b') + "X");
    EXPECT_EQ(run.page[10], "");
}

}  // namespace
}  // namespace plyswap::testing
