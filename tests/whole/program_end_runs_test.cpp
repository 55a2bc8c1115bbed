// Whole runs that end otherwise than by a key at "Press any key to
// continue": error dialogs, Break, the close box; and keys the final wait
// does not take.
#include <gtest/gtest.h>

#include "support/headless_run.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"
#include "whole/page_rows.h"

namespace plyswap::testing {
namespace {

bool shows(const HeadlessResult& run, const std::string& text) {
    for (const auto& row : run.page) {
        if (row.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(ProgramEndRuns, DeclinedErrorDialogEndsWithoutTheFinalMessage) {
    TempFolder folder;
    const auto run = run_headless(type_line(folder / "missing/in.ply") +
                                  type_line(folder / "out.ply") + "answer no\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.dialogs,
              std::vector<std::string>{"Unhandled Error #76|Line:95\\nPath not found\\nContinue?"});
    EXPECT_FALSE(shows(run, press_any_key));
    // Nothing after the failing statement: no echo row.
    EXPECT_FALSE(shows(run, " > "));
}

TEST(ProgramEndRuns, AcceptedErrorDialogGoesOnWithTheNextStatement) {
    TempFolder folder;
    // Yes goes on to open the output and echo the names; the header pass then
    // reads from the input channel that never opened.
    const auto run = run_headless(type_line(folder / "missing/in.ply") +
                                  type_line(folder / "out.ply") + "answer yes\nanswer no\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.dialogs,
              (std::vector<std::string>{
                  "Unhandled Error #76|Line:95\\nPath not found\\nContinue?",
                  "Unhandled Error #52|Line:112\\nBad file name or number\\nContinue?"}));
    EXPECT_TRUE(shows(run, (folder / "missing/in.ply") + " > " + (folder / "out.ply")));
    EXPECT_FALSE(shows(run, press_any_key));
    EXPECT_EQ(read_file(folder / "out.ply"), "");
}

TEST(ProgramEndRuns, BreakAndCloseEndTheProgramAtOnce) {
    TempFolder folder;
    const std::string in = folder / "in.ply";
    write_bytes(in, encode_ply(sample_mesh(2, 1), ByteOrder::big));
    const std::string to_final_wait =
        type_line(in) + type_line(folder / "out.ply") + "wait Press any key\n";
    struct Case {
        const char* name;
        std::string script;
        bool at_final_wait;
    };
    const std::vector<Case> cases = {
        {"break at the prompt", "text half a name\nwait half a name\nbreak\n", false},
        {"close at the prompt", "text half a name\nwait half a name\nclose\n", false},
        {"break at the final wait", to_final_wait + "break\n", true},
        {"close at the final wait", to_final_wait + "close\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_headless(c.script);
        EXPECT_EQ(run.status, 0);
        ASSERT_EQ(run.page.size(), 25u);
        EXPECT_EQ(run.page[24], c.at_final_wait ? press_any_key : "");
        if (!c.at_final_wait) {
            // No new line after the name being typed.
            EXPECT_EQ(run.page[9], "? half a name");
            EXPECT_EQ(run.page[10], "");
        }
    }
}

TEST(ProgramEndRuns, FinalWaitTakesNeitherAltEnterNorPause) {
    TempFolder folder;
    const std::string in = folder / "in.ply";
    write_bytes(in, encode_ply(sample_mesh(2, 1), ByteOrder::big));
    // Alt+Enter, Pause and the key that ends the pause are all taken before
    // the final wait sees them: the wait finds the buffer empty after them
    // and goes on (the runner then ends the run with status 3).
    const auto run =
        run_headless(type_line(in) + type_line(folder / "out.ply") +
                     "wait Press any key\nkey alt+enter\npause\nkey x\nexpect final-wait\n");
    EXPECT_EQ(run.status, 3) << run.errors;
    EXPECT_EQ(run.page.back(), press_any_key);
    // A key that does reach the buffer ends the wait.
    const auto ended = run_headless(type_line(in) + type_line(folder / "out.ply") +
                                    "wait Press any key\nkey x\nexpect final-wait\n");
    EXPECT_EQ(ended.status, 0) << ended.errors;
}

TEST(ProgramEndRuns, PauseDuringTheConversionIsConsumedWithItsKey) {
    TempFolder folder;
    const Mesh mesh = sample_mesh(3000, 1000);
    const std::string in = folder / "in.ply";
    write_bytes(in, encode_ply(mesh, ByteOrder::little));
    // The first block write of the conversion waits until Pause has been
    // pressed; the pause then holds the conversion at its next statement.
    const auto run =
        run_headless(type_line(in) + "hold next-write\n" + type_line(folder / "out.ply") +
                     "expect write-held\npause\nrelease write\nexpect held\n"
                     "key x\nwait Press any key\nkey space\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.page.back(), press_any_key);
    EXPECT_EQ(read_bytes(folder / "out.ply"), encode_ply(mesh, ByteOrder::big));
}

}  // namespace
}  // namespace plyswap::testing
