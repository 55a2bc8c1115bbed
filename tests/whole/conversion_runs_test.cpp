// Whole runs of the headless program: the dialogue on the page, the files it
// writes and the exit status, for conversions and for refused inputs.
#include <gtest/gtest.h>

#include "support/headless_run.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"
#include "whole/page_rows.h"

namespace plyswap::testing {
namespace {

TEST(ConversionRuns, ConvertsInEachDirection) {
    TempFolder folder;
    // At 19 bytes a vertex the vertices take 760 bytes. The faces have 3, 4, 5 and 6 indices in
    // turn, 111 in all, so they take 25 + 444 = 469 bytes.
    const Mesh mesh = sample_mesh(40, 25);
    for (const ByteOrder order : {ByteOrder::big, ByteOrder::little}) {
        SCOPED_TRACE(order == ByteOrder::big ? "big to little" : "little to big");
        const std::string in = folder / "in.ply";
        const std::string out = folder / "out.ply";
        write_bytes(in, encode_ply(mesh, order));
        // Both directions use the same names, so the first pass's output is removed lest the
        // second be judged by it.
        std::remove(out.c_str());
        const auto run = run_headless(convert_script(in, out));
        EXPECT_EQ(run.status, 0);
        // With no rows given, the page must hold nothing beyond what expected_page puts there for
        // every run.
        EXPECT_EQ(run.page, expected_page(in, out, {}));
        EXPECT_TRUE(run.dialogs.empty()) << run.errors;
        EXPECT_EQ(read_bytes(out),
                  encode_ply(mesh, order == ByteOrder::big ? ByteOrder::little : ByteOrder::big));
    }
}

// Each case pairs an input with the rows its run must add to the page, in order. The whole page is
// compared, so a row too many fails as surely as a missing one.
TEST(ConversionRuns, RefusedInputsReportTheirRows) {
    struct Case {
        const char* name;
        std::string input;
        Rows rows;
    };
    const std::string cannot_read = "Can not read this type of file";
    // Promises one vertex and one face. The two bytes added in the last case therefore end inside
    // the first vertex, which takes 4 * 4 + 3 = 19 bytes.
    const std::string fixed = fixed_header(ByteOrder::big, 1, 1);
    const std::vector<Case> cases = {
        {"first line not ply",
         "PLY\nformat binary_big_endian 1.0\nend_header\n",
         {cannot_read, "Header does not have 'ply' as 1st line"}},
        {"missing counts",
         "ply\nformat binary_big_endian 1.0\ncomment\nend_header\n",
         {"VERTEX NOT FOUND!", "FACE NOT FOUND!", "CAN NOT PROCESS FILE"}},
        {"face count missing",
         "ply\nformat binary_big_endian 1.0\nc\nelement vertex 2\nend_header\n",
         {"FACE NOT FOUND!", "CAN NOT PROCESS FILE"}},
        {"no end_header",
         "ply\nformat binary_big_endian 1.0\n",
         {cannot_read, "Header has no 'end_header' line"}},
        // The command line reads these two as whole; the window tool does not.
        {"no element lines",
         "ply\nformat binary_little_endian 1.0\nend_header\n",
         {"VERTEX NOT FOUND!", "FACE NOT FOUND!", "CAN NOT PROCESS FILE"}},
        {"end_header the last bytes",
         "ply\nformat binary_little_endian 1.0\nelement vertex 0\nproperty float x\nend_header",
         {cannot_read, "Header has no 'end_header' line"}},
        {"empty input", "", {cannot_read, "Input file is empty"}},
        {"ascii",
         "ply\nformat ascii 1.0\nend_header\n",
         {cannot_read, "ASCII ply files can not be read"}},
        {"line 2 no format line",
         "ply\ncomment first\nformat binary_big_endian 1.0\n",
         {cannot_read, "Line 2 is not a binary format line"}},
        {"declared layout with a type of no known size",
         "ply\nformat binary_big_endian 1.0\nc\nelement vertex 1\nproperty quad x\n"
         "element face 1\nproperty list uchar int v\nend_header\n",
         {"PROPERTY NOT SUPPORTED", "CAN NOT PROCESS FILE"}},
        {"count too large",
         "ply\nformat binary_big_endian 1.0\nc\nelement vertex 1E30\n"
         "element face 1E30\nend_header\n",
         {"VERTEX COUNT TOO LARGE", "FACE COUNT TOO LARGE", "CAN NOT PROCESS FILE"}},
        {"body cut short", fixed + "\x01\x02", {"WARNING: INPUT ENDS BEFORE THE LAST RECORD"}},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = folder / "in.ply";
        const std::string out = folder / "out.ply";
        write_file(in, c.input);
        // Without this, output from the case before could still be there when this run is checked.
        std::remove(out.c_str());
        const auto run = run_headless(convert_script(in, out));
        // A refused input still ends with status 0; the refusal shows on the page, not in the exit
        // status.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.page, expected_page(in, out, c.rows));
        // A refusal writes nothing: the output the opening created stays empty.
        if (c.rows.back() != "WARNING: INPUT ENDS BEFORE THE LAST RECORD") {
            // read_file also gives an empty string for a file it cannot read, so this holds for an
            // absent output as well.
            EXPECT_EQ(read_file(out), "");
        }
    }
}

// The expected rows are those of the empty input case above, so the page does not tell a missing
// file from an empty one.
TEST(ConversionRuns, MistypedInputNameIsAnEmptyFile) {
    TempFolder folder;
    // This file is never created. The space in its name also has to come through the script and
    // onto the page intact.
    const std::string in = folder / "no such.ply";
    const std::string out = folder / "out.ply";
    const auto run = run_headless(convert_script(in, out));
    EXPECT_EQ(run.page,
              expected_page(in, out, {"Can not read this type of file", "Input file is empty"}));
}

}  // namespace
}  // namespace plyswap::testing
