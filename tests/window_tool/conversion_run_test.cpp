// Whole engine runs: the rows reported for refused and cut-short inputs,
// which headers the fixed records follow, the count checks, and what an
// existing output file keeps. A refused input writes nothing.
#include <gtest/gtest.h>

#include "window_tool/engine_harness.h"

namespace plyswap::testing {
namespace {

using window_tool::HeaderResult;
using Rows = std::vector<std::string>;

// First row of each refusal made while reading the header; a second row gives the reason.
const std::string cannot_read = "Can not read this type of file";
// Last row when a count check fails, after the row of each failed check.
const std::string cannot_process = "CAN NOT PROCESS FILE";

TEST(ConversionRun, InputEndingInsideTheHeaderStopsAtItsEnd) {
    struct Case {
        const char* name;
        std::string input;
        HeaderResult result;
        std::string row;
    };
    // Zero bytes have a result of their own. The other inputs all end before a complete end_header
    // line, and the third shows that the words alone are not enough: the line counts once its line
    // feed is there.
    const std::vector<Case> cases = {
        {"empty input", "", HeaderResult::empty_input, "Input file is empty"},
        {"no end_header line", "ply\nformat binary_big_endian 1.0\ncomment",
         HeaderResult::no_end_header, "Header has no 'end_header' line"},
        {"end_header without its line feed", "ply\nformat binary_little_endian 1.0\nend_header",
         HeaderResult::no_end_header, "Header has no 'end_header' line"},
        {"only line 1 without line feed", "ply", HeaderResult::no_end_header,
         "Header has no 'end_header' line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness engine;
        const auto report = engine.convert(bytes_of(c.input));
        EXPECT_EQ(report.header, c.result);
        EXPECT_EQ(rows_of(report), (Rows{cannot_read, c.row}));
        EXPECT_EQ(engine.output(), Bytes{});
        // The refusal is told through the rows alone, with no dialog to answer.
        EXPECT_TRUE(engine.test.box.shown().empty());
    }
}

// No file is stored under the name, and the run must report the same two rows as for a file of
// zero bytes, not a failure to open.
TEST(ConversionRun, MistypedInputNameIsAnEmptyInput) {
    EngineHarness engine;
    const auto report = engine.convert_names("no such file.ply", "out.ply");
    EXPECT_EQ(rows_of(report), (Rows{cannot_read, "Input file is empty"}));
}

TEST(ConversionRun, LineTwoIsReadByItsWords) {
    struct Case {
        const char* name;
        std::string line_2;
        std::string expected_output_line_2;  // empty: refused, nothing written
        std::string row;
    };
    // The line is split at blanks and its second word decides. Extra blanks, another version,
    // trailing text or no version at all are accepted, but the order must match as a whole word,
    // so a trailing X or carriage return refuses it. The output line is written afresh, which is
    // why 2.0 extra comes out as plain 1.0.
    const std::vector<Case> cases = {
        {"big endian", "format binary_big_endian 1.0", "format binary_little_endian 1.0", ""},
        {"little endian", "format binary_little_endian 1.0", "format binary_big_endian 1.0", ""},
        {"two blanks after format", "format  binary_big_endian 1.0",
         "format binary_little_endian 1.0", ""},
        {"other version and trailing text", "format binary_little_endian 2.0 extra",
         "format binary_big_endian 1.0", ""},
        {"no version", "format binary_big_endian", "format binary_little_endian 1.0", ""},
        {"ascii", "format ascii 1.0", "", "ASCII ply files can not be read"},
        {"comment placed second", "comment format binary_big_endian 1.0", "",
         "Line 2 is not a binary format line"},
        {"misspelt order", "format binary_big_endianX 1.0", "",
         "Line 2 is not a binary format line"},
        {"format alone", "format", "", "Line 2 is not a binary format line"},
        {"carriage return ending the order", "format binary_big_endian\r", "",
         "Line 2 is not a binary format line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness engine;
        // Negative counts pass the count checks and give no record.
        const std::string rest = "comment\nelement vertex -1\nelement face -1\nend_header\n";
        // The line feed is added here, so the carriage return case ends its line with both
        // characters and the return stays part of the order word.
        const auto report = engine.convert(bytes_of("ply\n" + c.line_2 + "\n" + rest));
        if (c.expected_output_line_2.empty()) {
            EXPECT_EQ(rows_of(report), (Rows{cannot_read, c.row}));
            EXPECT_EQ(engine.output(), Bytes{});
        } else {
            EXPECT_EQ(report.header, HeaderResult::accepted);
            EXPECT_EQ(engine.output(), bytes_of("ply\n" + c.expected_output_line_2 + "\n" + rest));
        }
    }
}

// A header from its element and property lines, counts included.
std::string header_with(const std::string& declarations) {
    // Each declaration must bring its own line feed, because end_header is joined on directly. The
    // input order is always big endian, so an accepted file gets the longer little endian line.
    return "ply\nformat binary_big_endian 1.0\ncomment\n" + declarations + "end_header\n";
}

// Four 4-byte values and three 1-byte values, 19 bytes in all, the sizes the fixed records expect.
const std::string good_vertex =
    "element vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
    "property float confidence\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n";
// A one-byte count followed by 4-byte indices, the list shape of the fixed records.
const std::string good_face = "element face 1\nproperty list uchar int vertex_indices\n";

// With no body at all, the fixed records are written as zero-filled records
// (a vertex of 19 zero bytes, a face of one zero count byte), while a
// declared layout writes nothing of them; either way the input ended early.
TEST(ConversionRun, HeadersTheFixedRecordsCannotFollowConvertAsDeclared) {
    struct Case {
        const char* name;
        std::string declarations;
        bool fixed_records;
    };
    // The three colour lines that close a vertex, kept apart so that cases can change or drop one
    // of the four values in front of them.
    const std::string vertex_rows_then =
        "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    // Sizes and order decide, not names: int32 a or char e fit as well as float x or uchar red,
    // and a property before the first element is passed over. A changed size, a missing or added
    // property, another element, or faces placed first or left out makes the file follow its
    // declared layout.
    const std::vector<Case> cases = {
        {"fixed layout", good_vertex + good_face, true},
        {"other 4- and 1-byte type names",
         "element vertex 1\nproperty int32 a\nproperty uint b\nproperty uint32 c\n"
         "property float32 d\nproperty char e\nproperty int8 f\nproperty uint8 g\n"
         "element face 1\nproperty list uint8 uint32 vertex_index\n",
         true},
        {"a property line before any element", "property float stray\n" + good_vertex + good_face,
         true},
        {"a double coordinate",
         "element vertex 1\nproperty double x\nproperty float y\nproperty float z\n"
         "property float confidence\n" +
             vertex_rows_then + good_face,
         false},
        {"no confidence",
         "element vertex 1\nproperty float x\nproperty float y\nproperty float z\n" +
             vertex_rows_then + good_face,
         false},
        {"an extra vertex property", good_vertex + "property uchar alpha\n" + good_face, false},
        {"face count of two bytes", good_vertex + "element face 1\nproperty list ushort int v\n",
         false},
        {"face without properties", good_vertex + "element face 1\n", false},
        {"face with a second property", good_vertex + good_face + "property uchar flags\n", false},
        {"an element after the faces", good_vertex + good_face + "element edge 1\nproperty int a\n",
         false},
        {"an element before the faces", good_vertex + "element material 1\n" + good_face, false},
        {"faces declared before vertices", good_face + good_vertex, false},
        {"vertices without faces", good_vertex, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness engine;
        const std::string header = header_with(c.declarations);
        const auto report = engine.convert(bytes_of(header));
        EXPECT_EQ(rows_of(report), Rows{"WARNING: INPUT ENDS BEFORE THE LAST RECORD"});
        // An early end is a warning and not a refusal, so the records still count as copied.
        EXPECT_TRUE(report.records_copied);
        // The header with its new format line (3 bytes longer), then the records.
        const std::size_t records = c.fixed_records ? 19 + 1 : 0;
        EXPECT_EQ(engine.output().size(), header.size() + 3 + records);
    }
}

// The vertex count is checked before the face count, and a failed vertex check does not stop the
// face check, so one run can report both before the closing row.
TEST(ConversionRun, CountChecksComeInTheirOrder) {
    struct Case {
        const char* name;
        std::string declarations;
        Rows rows;
    };
    // A count of 0 is reported just like a missing element line, and -1E30 is too large by its
    // magnitude. The value 9007199254740993 is 2^53 + 1, which a double would round down to the
    // accepted 2^53, so the check has to tell the two apart.
    const std::vector<Case> cases = {
        {"no element lines", "", {"VERTEX NOT FOUND!", "FACE NOT FOUND!", cannot_process}},
        {"vertex count only", "element vertex 3\n", {"FACE NOT FOUND!", cannot_process}},
        {"vertex count 1E30",
         "element vertex 1E30\nelement face 1\n",
         {"VERTEX COUNT TOO LARGE", cannot_process}},
        {"vertex count -1E30",
         "element vertex -1E30\nelement face 1\n",
         {"VERTEX COUNT TOO LARGE", cannot_process}},
        {"vertex count beyond range",
         "element vertex 1E999999\nelement face 1\n",
         {"VERTEX COUNT TOO LARGE", cannot_process}},
        {"face count just above 2^53",
         "element vertex 1\nelement face 9007199254740993\n",
         {"FACE COUNT TOO LARGE", cannot_process}},
        {"face count beyond 64 bits",
         "element vertex 1\nelement face 1E30\n",
         {"FACE COUNT TOO LARGE", cannot_process}},
        {"both counts missing and too large at once",
         "element vertex 0\nelement face 1E30\n",
         {"VERTEX NOT FOUND!", "FACE COUNT TOO LARGE", cannot_process}},
        {"fixed layout with a count too large",
         "element vertex 1E30\nproperty float x\nproperty float y\nproperty float z\n"
         "property float c\nproperty uchar r\nproperty uchar g\nproperty uchar b\n"
         "element face 1\nproperty list uchar int v\n",
         {"VERTEX COUNT TOO LARGE", cannot_process}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness engine;
        const std::string header = header_with(c.declarations);
        // The bytes after the header give the engine something it could copy, so the empty output
        // shows that the checks come before any writing.
        const auto report = engine.convert(bytes_of(header + "BODY"));
        EXPECT_EQ(rows_of(report), c.rows);
        EXPECT_FALSE(report.records_copied);
        EXPECT_EQ(engine.output(), Bytes{});
    }
}

TEST(ConversionRun, LargeCountsStopAtTheInputsEnd) {
    struct Case {
        const char* name;
        std::string vertex_count;
        std::string face_count;
        int vertices_present;
        int faces_present;
        std::size_t zero_faces_written;  // faces past the end, written as one zero byte
    };
    // 4294967297 is 2^32 + 1, so a count cut to 32 bits would be 1 and the second face would be
    // lost. In the first case the input ends among the vertices, and the single declared face is
    // still written as a zero count. In the last one it ends right after the third face, and no
    // zero face is added.
    const std::vector<Case> cases = {
        {"vertex count above 2^24", "20000000", "1", 2, 0, 1},
        {"face count not wrapped to 1", "1", "4294967297", 1, 2, 0},
        {"both counts exactly 2^53", "9007199254740992", "9007199254740992", 0, 0, 0},
        {"large face count ending on a record boundary", "1", "16777217", 1, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = sample_mesh(c.vertices_present, c.faces_present);
        // No property lines are declared at all, and the body is still read as fixed records.
        const std::string header = "ply\nformat binary_big_endian 1.0\ncomment\nelement vertex " +
                                   c.vertex_count + "\nelement face " + c.face_count +
                                   "\nend_header\n";
        EngineHarness engine;
        const auto report =
            engine.convert(concat_bytes(bytes_of(header), encode_body(mesh, ByteOrder::big)));
        EXPECT_EQ(rows_of(report), Rows{"WARNING: INPUT ENDS BEFORE THE LAST RECORD"});
        // The first 33 bytes of the header are ply and the big endian format line with their line
        // feeds, 4 + 29; the rest is expected unchanged behind the new format line.
        Bytes expected =
            concat_bytes(bytes_of("ply\nformat binary_little_endian 1.0\n" + header.substr(33)),
                         encode_body(mesh, ByteOrder::little));
        expected.insert(expected.end(), c.zero_faces_written, 0);
        EXPECT_EQ(engine.output(), expected);
    }
}

// The output is written over in place and not emptied on opening, so bytes past the new end
// survive.
TEST(ConversionRun, ExistingLongerOutputKeepsItsTail) {
    const Mesh mesh = sample_mesh(2, 1);
    EngineHarness engine;
    const Bytes converted = encode_ply(mesh, ByteOrder::big);
    // Ten bytes longer than the result and filled with 0xEE, so that leftover bytes can be told
    // from converted ones by position and value.
    Bytes old_output(converted.size() + 10, 0xEE);
    engine.fs.set_file("out.ply", old_output);
    // This run goes from little to big endian, the opposite of the large count cases above.
    engine.convert(encode_ply(mesh, ByteOrder::little));
    Bytes expected = converted;
    expected.insert(expected.end(), 10, 0xEE);
    EXPECT_EQ(engine.output(), expected);
}

}  // namespace
}  // namespace plyswap::testing
