// Block transfers against one byte at a time: every conversion case gives
// the same output, rows, dialogs and final state both ways, and a transfer
// that fails at a chosen byte gives the same dialog, code, line and bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "window_tool/byte_fault.h"
#include "window_tool/engine_harness.h"

namespace plyswap::testing {
namespace {

using platform::BoxAnswer;

// What one run leaves behind, taken so that two runs can be compared field by field. When a file
// is converted in place the result lies in in.ply, so input_after is the field that holds it.
struct Outcome {
    Bytes output;
    Bytes input_after;
    std::vector<std::string> rows;
    std::vector<std::string> dialogs;
    // Set when the run ended in ProgramParked. No report came back then, so rows stays empty,
    // while files, dialogs, positions and cells are still recorded.
    bool parked = false;
    double read_pos = 0;
    double write_pos = 0;
    std::vector<int> cells;  // cell_1..4, index count, byte code
};

// One conversion, run once for each path. The table rows below fill the fields in this order and
// stop early, so the defaults have to go on meaning: no out.ply beforehand, a separate output
// file, no fault and no queued answers.
struct ConversionCase {
    std::string name;
    Bytes input;
    std::optional<Bytes> existing_output{};
    bool same_file = false;
    std::function<FaultRule()> make_fault{};  // a fresh rule for every run
    std::vector<BoxAnswer> answers{};
};

// Small blocks, so that small files cross many block edges.
constexpr std::size_t test_block_bytes = 4096;

// Builds a new harness for each call, so files, state and queued answers of one run cannot reach
// the next. Only the blocks flag differs between the two runs of a case.
Outcome convert(const ConversionCase& run, bool blocks) {
    EngineHarness engine;
    engine.options.block_transfers = blocks;
    engine.options.block_bytes = test_block_bytes;
    engine.fs.set_file("in.ply", run.input);
    if (run.existing_output) {
        engine.fs.set_file("out.ply", *run.existing_output);
    }
    if (run.make_fault) {
        engine.fs.set_fault_rule(run.make_fault());
    }
    for (const BoxAnswer answer : run.answers) {
        engine.test.box.queue(answer);
    }
    Outcome outcome;
    // A parked run leaves by an exception, caught here because the state it leaves is part of what
    // both paths must agree on.
    try {
        const auto report = engine.convert_names("in.ply", run.same_file ? "in.ply" : "out.ply");
        outcome.rows = rows_of(report);
    } catch (const ProgramParked&) {
        outcome.parked = true;
    }
    outcome.output = engine.output();
    outcome.input_after = engine.fs.file("in.ply");
    outcome.dialogs = engine.dialogs();
    outcome.read_pos = engine.state.read_pos;
    outcome.write_pos = engine.state.write_pos;
    outcome.cells = engine.cells();
    return outcome;
}

// The bytewise run is the yardstick. Agreement alone does not prove the bytes right, since a
// mistake common to both paths would pass; the megabyte test at the end compares with an encoded
// mesh instead. The checks do not stop at the first mismatch, so one failure shows all the fields
// that differ.
void expect_same_both_ways(const ConversionCase& run) {
    SCOPED_TRACE(run.name);
    const Outcome bytewise = convert(run, false);
    const Outcome blocks = convert(run, true);
    EXPECT_EQ(blocks.output, bytewise.output);
    EXPECT_EQ(blocks.input_after, bytewise.input_after);
    EXPECT_EQ(blocks.rows, bytewise.rows);
    EXPECT_EQ(blocks.dialogs, bytewise.dialogs);
    EXPECT_EQ(blocks.parked, bytewise.parked);
    EXPECT_EQ(blocks.read_pos, bytewise.read_pos);
    EXPECT_EQ(blocks.write_pos, bytewise.write_pos);
    EXPECT_EQ(blocks.cells, bytewise.cells);
}

Bytes with_header(const std::string& header, const Bytes& body) {
    return concat_bytes(bytes_of(header), body);
}

std::string bare_header(const std::string& vertices, const std::string& faces) {
    return "ply\nformat binary_big_endian 1.0\ncomment\nelement vertex " + vertices +
           "\nelement face " + faces + "\nend_header\n";
}

// Works on its own copy, so the caller's bytes stay whole. drop must not exceed the size, or the
// unsigned subtraction wraps round to a huge length.
Bytes cut(Bytes bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// A mesh of about 80 KB: many blocks, faces across block edges.
const Mesh& large_mesh() {
    // Built on first use, then shared by the tests. 3000 vertices of 19 bytes and 1500 faces of
    // 13, 17, 21 and 25 bytes in turn make a body of 85500 bytes, nearly 21 test blocks.
    static const Mesh mesh = sample_mesh(3000, 1500);
    return mesh;
}

TEST(BlockPath, EveryConversionCaseGivesTheSameResult) {
    const Mesh small = sample_mesh(5, 4);
    // Index counts at both ends of the count byte and on either side of 128.
    const Mesh wide_faces = sample_mesh_with_faces(3, {0, 127, 128, 255, 128, 0, 255, 127});
    // Records without a header, to go under bare headers whose counts do not fit them: 20000000
    // vertices announced over 3000 real ones make the run meet the end of the input.
    const Bytes big_body = encode_body(large_mesh(), ByteOrder::big);
    // 3 * 4096 + 7 is 12295 characters, so a line holding them crosses at least three block edges
    // wherever it starts.
    const std::string long_comment(3 * test_block_bytes + 7, 'c');
    // substr(33) drops the first two header lines, 4 bytes for ply and 29 for the big-endian
    // format line, so a case can put its own in their place. The cut of 3000 bytes leaves 1088 of
    // the 4088 in the wide faces' body: the first three faces take 1 + 509 + 513 = 1023, so the
    // input ends 65 bytes into the face of 255 indices.
    std::vector<ConversionCase> runs = {
        {"big to little", encode_ply(large_mesh(), ByteOrder::big)},
        {"little to big", encode_ply(large_mesh(), ByteOrder::little)},
        {"short body inside a vertex", cut(encode_ply(small, ByteOrder::big), 70)},
        {"short body inside a face", cut(encode_ply(small, ByteOrder::big), 3)},
        {"large body cut short", cut(encode_ply(large_mesh(), ByteOrder::big), 30001)},
        {"many records past the input's end",
         with_header(bare_header("5000", "3000"), encode_body(sample_mesh(10, 0), ByteOrder::big))},
        {"same file, many records past the end",
         with_header(bare_header("5000", "3000"), encode_body(sample_mesh(10, 0), ByteOrder::big)),
         std::nullopt, true},
        {"trailing bytes", concat_bytes(encode_ply(small, ByteOrder::big), bytes_of("TAIL"))},
        {"fractional vertex count",
         with_header(bare_header("3.7", "2"), encode_body(small, ByteOrder::big))},
        {"negative vertex count",
         with_header(bare_header("-3", "2"), encode_body(small, ByteOrder::big))},
        {"vertex count above 2^24", with_header(bare_header("20000000", "2"), big_body)},
        {"face count not wrapped", with_header(bare_header("3000", "4294967297"), big_body)},
        {"count too large", bytes_of(bare_header("1E30", "1"))},
        {"no end_header", bytes_of("ply\nformat binary_big_endian 1.0\ncomment " + long_comment)},
        {"empty input", {}},
        {"ascii", bytes_of("ply\nformat ascii 1.0\nend_header\n")},
        {"not a format line", bytes_of("ply\ncomment\nformat binary_big_endian 1.0\nend_header\n")},
        {"layout not supported",
         bytes_of("ply\nformat binary_big_endian 1.0\nc\nelement vertex 1\nproperty double x\n"
                  "element face 1\nproperty list uchar int v\nend_header\n")},
        {"first line longer than a block, no line feed", bytes_of(long_comment)},
        {"first and format lines longer than a block",
         with_header(std::string(9000, ' ') + "ply\nformat binary_little_endian 1.0" +
                         std::string(9000, ' ') + "\n" +
                         fixed_header(ByteOrder::big, 5, 4).substr(33),
                     encode_body(small, ByteOrder::little))},
        {"header lines longer than a block",
         with_header("ply\nformat binary_big_endian 1.0\ncomment " + long_comment + "\n" +
                         fixed_header(ByteOrder::big, 5, 4).substr(33),
                     encode_body(small, ByteOrder::big))},
        {"first line longer than a block, no line feed", bytes_of("ply " + long_comment)},
        {"first line not ply, more lines after",
         with_header("plyx\n" + fixed_header(ByteOrder::big, 5, 4).substr(4),
                     encode_body(small, ByteOrder::big))},
        {"format line longer than a block",
         bytes_of("ply\nformat binary_big_endian 1.0 " + long_comment + "\nend_header\n")},
        {"ascii format line longer than a block",
         bytes_of("ply\nformat ascii 1.0 " + long_comment + "\nend_header\n")},
        {"end_header as line 2", bytes_of("ply\nend_header\nmore\n")},
        {"same file, long first line", bytes_of("ply " + long_comment), std::nullopt, true},
        {"end_header with blanks",
         with_header(bare_header("5", "4").substr(0, 70) + "   end_header   \n",
                     encode_body(small, ByteOrder::big))},
        {"existing longer output", encode_ply(large_mesh(), ByteOrder::little),
         Bytes(3000000, 0xEE)},
        {"same file, big to little", encode_ply(large_mesh(), ByteOrder::big), std::nullopt, true},
        {"same file, little to big", encode_ply(large_mesh(), ByteOrder::little), std::nullopt,
         true},
        {"same file, short body", cut(encode_ply(large_mesh(), ByteOrder::big), 20000),
         std::nullopt, true},
        {"faces of 0, 127, 128 and 255 indices, big to little",
         encode_ply(wide_faces, ByteOrder::big)},
        {"faces of 0, 127, 128 and 255 indices, little to big",
         encode_ply(wide_faces, ByteOrder::little)},
        {"faces of 0, 127, 128 and 255 indices, in place", encode_ply(wide_faces, ByteOrder::big),
         std::nullopt, true},
        {"cut inside a face of 255 indices", cut(encode_ply(wide_faces, ByteOrder::big), 3000)},
    };
    for (const auto& run : runs) {
        expect_same_both_ways(run);
    }
}

// Puts a fault at one chosen byte and converts both ways. The block path moves many bytes at once,
// yet it has to report the statement at which the bytewise path would have stopped and leave the
// same bytes behind.
TEST(BlockPath, AFailureAtAByteMeetsTheSameDialogAndLeavesTheSameBytes) {
    using Kind = FileOperation::Kind;
    const Bytes input = encode_ply(large_mesh(), ByteOrder::big);
    // Offset of the first record in the big-endian input. Write offsets below add 3, because the
    // little-endian format line in the output is 3 characters longer; read offsets do not.
    const auto header = static_cast<std::int64_t>(
        fixed_header(ByteOrder::big, large_mesh().vertices.size(), large_mesh().faces.size())
            .size());
    // Where the faces begin in the body: after the vertices of 19 bytes each.
    const auto faces = static_cast<std::int64_t>(19 * large_mesh().vertices.size());
    struct Case {
        const char* name;
        Kind kind;
        std::string file;
        std::int64_t byte;
        int error;
        int line;  // the statement that meets the fault, from where the byte lies
    };
    // Offsets count from 0. In the short write at a vertex byte, 19 * 1000 passes a thousand whole
    // vertices and 17 lies beyond the 16 bytes of the four values, among the last three bytes of
    // the record.
    const std::vector<Case> cases = {
        // Byte 14 of vertex 649: third byte of its fourth value, put from cell 2.
        {"EIO writing a vertex byte", Kind::write, "out.ply", header + 3 + 12345, EIO, 207},
        // Faces of 13, 17, 21 and 25 bytes repeat every 76 bytes: byte 1001 is
        // the count byte of face 53.
        {"ENOSPC writing a face byte", Kind::write, "out.ply", header + 3 + faces + 1001, ENOSPC,
         223},
        {"short write in a header line", Kind::write, "out.ply", 90, 0, 114},
        {"short write at a vertex byte", Kind::write, "out.ply", header + 3 + 19 * 1000 + 17, 0,
         215},
        // Byte 16 of face 105: the last byte of its fourth index, read into cell 4.
        {"EIO reading a face index", Kind::read, "in.ply", header + faces + 2005, EIO, 235},
        {"EIO reading a header line", Kind::read, "in.ply", 100, EIO, 112},
    };
    for (const auto& c : cases) {
        // Either answer has to lead to the same end on both paths, and to one dialog only.
        for (const BoxAnswer answer : {BoxAnswer::yes, BoxAnswer::no}) {
            ConversionCase run{std::string(c.name) + (answer == BoxAnswer::yes ? ", Yes" : ", No"),
                               input};
            // Holds c by reference, which outlives run. Each call makes a new rule, so the three
            // conversions made for each answer all start with an unused one.
            run.make_fault = [&c] { return fault_at(c.kind, c.file, c.byte, c.error); };
            run.answers = {answer};
            expect_same_both_ways(run);
            // The dialog really came, from the statement the byte belongs to.
            const Outcome blocks = convert(run, true);
            // Two runs that both missed the fault would also agree, so the dialog itself is
            // counted. This check ends the test on failure, because the next one reads dialogs[0].
            ASSERT_EQ(blocks.dialogs.size(), 1u) << run.name;
            // The line feed after the number makes the whole number match; without it, 21 would
            // also be found in 215.
            EXPECT_NE(blocks.dialogs[0].find("|Line:" + std::to_string(c.line) + "\n"),
                      std::string::npos)
                << run.name << ": " << blocks.dialogs[0];
        }
    }
}

TEST(BlockPath, MegabyteBlocksConvertALargeMeshExactly) {
    // Several full-size blocks, in both directions and in place.
    const Mesh mesh = sample_mesh(90000, 40000);
    // The body is 90000 * 19 bytes of vertices and 40000 faces of 19 bytes on average, 2470000
    // bytes in all.
    for (const ByteOrder order : {ByteOrder::big, ByteOrder::little}) {
        const ByteOrder other = order == ByteOrder::big ? ByteOrder::little : ByteOrder::big;
        for (const bool in_place : {false, true}) {
            SCOPED_TRACE(std::string(order == ByteOrder::big ? "big" : "little") +
                         (in_place ? ", in place" : ""));
            // Unlike in convert(), the options stay as they are by default, and with them the
            // block size.
            EngineHarness engine;
            const Bytes input = encode_ply(mesh, order);
            engine.fs.set_file("in.ply", input);
            const auto report = engine.convert_names("in.ply", in_place ? "in.ply" : "out.ply");
            EXPECT_TRUE(report.rows.empty());
            Bytes expected = encode_ply(mesh, other);
            // Little to big makes the result 3 bytes shorter, and converting in place does not
            // shorten the file, so the input's last 3 bytes remain after the new end. The other
            // way the result is longer and covers the whole input.
            if (in_place && expected.size() < input.size()) {
                expected.insert(expected.end(), input.end() - 3, input.end());
            }
            EXPECT_EQ(engine.fs.file(in_place ? "in.ply" : "out.ply"), expected);
        }
    }
}

}  // namespace
}  // namespace plyswap::testing
