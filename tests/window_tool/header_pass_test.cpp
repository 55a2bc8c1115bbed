// The header: read to its end, then copied with the format line rewritten and
// its byte shift; the counts taken from element lines with their fixed
// columns; a refused header writes nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "window_tool/engine_harness.h"

namespace plyswap::testing {
namespace {

using window_tool::HeaderResult;

// Ends every line with a line feed, the last one too, so an end_header put last by the caller is a
// finished line.
std::string with_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Converts a small mesh each way and compares the whole output with the same mesh encoded directly
// in the other byte order, so header and records are checked together. The words big and little in
// the format line differ by 3 characters, which moves every byte after them: 3 later for a
// big-endian input, 3 earlier for a little-endian one.
TEST(HeaderPass, RewritesFormatLineAndShiftsEveryLaterByte) {
    struct Case {
        const char* name;
        ByteOrder input;
        ByteOrder output;
    };
    for (const Case c : {Case{"big to little", ByteOrder::big, ByteOrder::little},
                         Case{"little to big", ByteOrder::little, ByteOrder::big}}) {
        SCOPED_TRACE(c.name);
        EngineHarness engine;
        const Mesh mesh = sample_mesh(2, 1);
        const auto report = engine.convert(encode_ply(mesh, c.input));
        EXPECT_EQ(report.header, HeaderResult::accepted);
        EXPECT_TRUE(report.rows.empty());
        const Bytes expected = encode_ply(mesh, c.output);
        EXPECT_EQ(engine.output(), expected);
        // Both positions end just past the last record; the output is shifted
        // by the difference of the two format lines.
        const auto in_size = static_cast<double>(encode_ply(mesh, c.input).size());
        // Positions count from 1, so an input of N bytes read to its end leaves the read position
        // at N + 1.
        EXPECT_EQ(engine.state.read_pos, in_size + 1);
        EXPECT_EQ(engine.state.write_pos - engine.state.read_pos,
                  c.input == ByteOrder::big ? 3 : -3);
    }
}

TEST(HeaderPass, CountsFromElementLines) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // after "ply" and the format line
        double vertex_count;
        std::int64_t face_count;
    };
    // The expected 8.7f, widened to double, is not the double 8.7: small vertex counts pass
    // through single precision, where 8.99999999 becomes 9. 16777217 is 2^24 + 1, which a float
    // cannot hold, so it has to arrive by a wider way. 4294967297 is 2^32 + 1 and would shrink to
    // 1 in 32 bits.
    const std::vector<Case> cases = {
        {"element lines on line 4 count",
         {"comment x", "element vertex 8", "element face 3"},
         8,
         3},
        {"element line on line 3 is ignored", {"element vertex 8", "element face 3"}, 0, 3},
        {"two blanks after element", {"comment", "element  vertex 8", "element face 3"}, 0, 3},
        {"no count gives zero", {"comment", "element vertex", "element face 3"}, 0, 3},
        {"fraction kept", {"comment", "element vertex 8.7", "element face 1"}, 8.7f, 1},
        {"face 2.5 rounds to even", {"comment", "element vertex 1", "element face 2.5"}, 1, 2},
        {"face 3.5 rounds to even", {"comment", "element vertex 1", "element face 3.5"}, 1, 4},
        {"negative counts", {"comment", "element vertex -4", "element face -2"}, -4, -2},
        {"13 characters is no element line", {"comment", "element face 5", "element face1"}, 0, 5},
        {"a later line replaces the count", {"c", "element vertex 2", "element vertex 5"}, 5, 0},
        {"unreadable count gives zero", {"comment", "element vertex abc", "element face 1"}, 0, 1},
        {"count text with blanks inside",
         {"comment", "element vertex 1 000", "element face 1"},
         1000,
         1},
        {"single rounding below 2^24",
         {"comment", "element vertex 8.99999999", "element face 1"},
         9,
         1},
        {"wide count above 2^24",
         {"comment", "element vertex 16777217", "element face 4294967297"},
         16777217,
         4294967297},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness engine;
        std::vector<std::string> lines = {"ply", "format binary_big_endian 1.0"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        lines.push_back("end_header");
        engine.convert(bytes_of(with_lines(lines)));
        EXPECT_EQ(engine.state.vertex_count, c.vertex_count);
        EXPECT_EQ(engine.state.face_count, c.face_count);
    }
}

// Blanks around ply and end_header do not keep the lines from being recognised, and they are
// written out as they stand. The bytes after the header reach neither the output nor the read
// position.
TEST(HeaderPass, CopiesBlanksAroundAcceptedLinesAndStopsAtEndHeader) {
    EngineHarness engine;
    // Negative counts: no record follows, the run ends where the header does.
    const std::string header =
        "  ply \nformat binary_little_endian 1.0\ncomment\nelement vertex -1\n"
        "element face -1\n  end_header  \n";
    const auto report = engine.convert(bytes_of(header + "BODY"));
    EXPECT_EQ(report.header, HeaderResult::accepted);
    EXPECT_TRUE(report.records_copied);
    // The first line takes 7 bytes (two blanks, ply, a blank, the line feed), so the format line
    // starts at position 8.
    EXPECT_EQ(engine.state.format_line_start, 8);
    EXPECT_EQ(engine.state.read_pos, static_cast<double>(header.size() + 1));
    EXPECT_EQ(engine.state.write_pos, static_cast<double>(header.size() + 1 - 3));
    EXPECT_EQ(engine.state.line_no, 6);
    EXPECT_EQ(engine.output(), bytes_of("  ply \nformat binary_big_endian 1.0\ncomment\n"
                                        "element vertex -1\nelement face -1\n  end_header  \n"));
}

// Only a line feed ends a line, so the first input's opening line is ply with a carriage return
// still attached, which is not dropped the way blanks are. The comparison also minds upper and
// lower case.
TEST(HeaderPass, RejectsFirstLineOtherThanPlyWritingNothing) {
    struct Case {
        const char* name;
        std::string input;
    };
    for (const auto& c : {Case{"carriage return line end", "ply\r\nformat x\n"},
                          Case{"other case", "Ply\nformat binary_big_endian 1.0\n"}}) {
        SCOPED_TRACE(c.name);
        EngineHarness engine;
        const auto report = engine.convert(bytes_of(c.input));
        EXPECT_EQ(report.header, HeaderResult::not_ply);
        EXPECT_EQ(rows_of(report),
                  (std::vector<std::string>{"Can not read this type of file",
                                            "Header does not have 'ply' as 1st line"}));
        EXPECT_EQ(engine.output(), Bytes{});
    }
}

// Here end_header wins over the demand for ply as first line, so the result is not not_ply. No
// element line was read, which gives the two rows for missing elements, and not even the header
// line is written.
TEST(HeaderPass, EndHeaderOnFirstLineIsAcceptedWithoutCounts) {
    EngineHarness engine;
    const auto report = engine.convert(bytes_of("end_header\nrest"));
    EXPECT_EQ(report.header, HeaderResult::accepted);
    EXPECT_EQ(rows_of(report), (std::vector<std::string>{"VERTEX NOT FOUND!", "FACE NOT FOUND!",
                                                         "CAN NOT PROCESS FILE"}));
    EXPECT_EQ(engine.output(), Bytes{});
}

}  // namespace
}  // namespace plyswap::testing
