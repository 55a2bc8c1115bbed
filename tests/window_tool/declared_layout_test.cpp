// Files whose header declares a layout other than the fixed records: every
// element, scalar and list type converts as declared, in both byte orders;
// a declared layout the records cannot follow is refused, writing nothing;
// an input cut short ends before the first value it does not hold whole.
#include <gtest/gtest.h>

#include "support/declared_ply.h"
#include "window_tool/engine_harness.h"

namespace plyswap::testing {
namespace {

using Rows = std::vector<std::string>;

// Rows are compared whole and in order, so these texts must match the engine's messages character
// for character.
const std::string input_ends = "WARNING: INPUT ENDS BEFORE THE LAST RECORD";
const std::string negative_count = "WARNING: NEGATIVE LIST COUNT READ AS ZERO";
const std::string cannot_process = "CAN NOT PROCESS FILE";

ByteOrder other(ByteOrder order) {
    return order == ByteOrder::big ? ByteOrder::little : ByteOrder::big;
}

// The file holds each element's count as text, apart from the records, which lets a case declare a
// count that differs from the number of records stored.
struct LayoutCase {
    const char* name;
    PlyFile file;
};

// Builds the table shared by the conversion test and the block-size test, so a layout added here
// runs through both. Each case must convert without a warning, since the first of those tests
// expects an empty report.
std::vector<LayoutCase> layout_cases() {
    std::uint64_t next = 1;
    std::vector<LayoutCase> cases;
    cases.push_back(
        {"point cloud of doubles, normals, colours and labels", point_cloud_file(5, next)});

    PlyFile mesh;
    mesh.elements.push_back(make_element(
        "vertex", {{"ushort", "a"}, {"short", "b"}, {"float", "x"}, {"int16", "c"}}, 4, {}, next));
    // A property of three words is a list, given as item type, name and count type. The ushort
    // count needs both bytes for 300 (0x012C); read in the wrong byte order it would be 0x2C01, or
    // 11265 items.
    mesh.elements.push_back(make_element("face", {{"uint", "vertex_indices", "ushort"}}, 5,
                                         {0, 1, 128, 255, 300}, next));
    cases.push_back({"ushort and short values, faces of up to 300 indices", mesh});

    PlyFile int32_faces;
    int32_faces.elements.push_back(
        make_element("face", {{"uint32", "vertex_index", "int32"}}, 3, {3, 4, 0}, next));
    cases.push_back({"faces as list int32 uint32", int32_faces});

    PlyFile three;
    three.elements.push_back(
        make_element("vertex", {{"float", "x"}, {"float", "y"}, {"float", "z"}}, 3, {}, next));
    // What follows the list starts at a place that depends on its count: flags is at byte 13 of a
    // face with 3 indices (1 + 3 * 4) and at byte 17 of one with 4.
    three.elements.push_back(make_element(
        "face", {{"int", "vertex_indices", "uchar"}, {"uchar", "flags"}, {"float", "quality"}}, 2,
        {3, 4}, next));
    three.elements.push_back(make_element(
        "edge", {{"int", "vertex1"}, {"int", "vertex2"}, {"uchar", "red"}}, 2, {}, next));
    cases.push_back({"vertex, face with more properties, edge", three});

    PlyFile lists;
    // With two lists in a record, the place of the second count is known only once the first
    // list's count has been read.
    lists.elements.push_back(
        make_element("strip", {{"uchar", "bytes", "uchar"}, {"double", "weights", "uint8"}}, 3,
                     {2, 0, 5}, next));
    cases.push_back({"a list of single bytes and a list of doubles", lists});

    // Records of one list alone, of every item size, in runs of one length
    // that then changes: lengths up to 16 bytes of items and just past it,
    // and empty lists between.
    PlyFile runs;
    // A run ends with its element, even where the next one's counts match.
    runs.elements.push_back(make_element("triangles", {{"int", "v", "uchar"}}, 2, {3, 3}, next));
    // Same counts as the triangles, but 3 shorts take 6 bytes where 3 ints take 12, so a run
    // carried over from the element before would misplace all that follows.
    runs.elements.push_back(make_element("pairs", {{"short", "v", "uchar"}}, 2, {3, 3}, next));
    // 16 and 17 items of one byte fall on either side of the 16-byte length; the shorts below do
    // the same with 8 items (16 bytes) and 9 (18 bytes).
    runs.elements.push_back(
        make_element("bytes", {{"uchar", "v", "uchar"}}, 8, {16, 16, 17, 17, 0, 0, 3, 3}, next));
    runs.elements.push_back(
        make_element("shorts", {{"short", "v", "ushort"}}, 8, {8, 8, 9, 9, 0, 0, 8, 8}, next));
    // Items of 12, 16, 20 and 0 bytes per record, behind a count of four bytes.
    runs.elements.push_back(make_element("face", {{"int", "vertex_indices", "uint"}}, 9,
                                         {3, 3, 3, 4, 4, 5, 5, 0, 0}, next));
    runs.elements.push_back(
        make_element("weights", {{"double", "v", "int"}}, 8, {4, 4, 5, 5, 0, 0, 2, 2}, next));
    // Last, so that its final run leaves the cells: counts wider than items.
    runs.elements.push_back(
        make_element("labels", {{"uchar", "v", "uint"}}, 6, {1, 1, 2, 2, 2, 2}, next));
    cases.push_back({"lists alone in runs of one length, of every item size", runs});

    // Every type word as a scalar and as a list's items, and every integer
    // word as a list's count: a word taken for the wrong size shifts all
    // that follows it.
    const std::vector<std::string> words = {
        "char", "uchar", "int8",  "uint8",  "short", "ushort",  "int16",  "uint16",
        "int",  "uint",  "int32", "uint32", "float", "float32", "double", "float64"};
    // The first twelve words are the integer types. The float words from index 12 on are left out
    // because a list counted by them is refused.
    const std::vector<std::string> count_words(words.begin(), words.begin() + 12);
    std::vector<PlyProperty> scalars;
    std::vector<PlyProperty> typed_lists;
    for (std::size_t i = 0; i < words.size(); ++i) {
        scalars.push_back({words[i], "s" + std::to_string(i)});
        // The count word wraps round after twelve: list 0 holds chars counted by char, and list
        // 12, of floats, is counted by char again. Sixteen lists therefore use every integer word
        // as a count at least once.
        typed_lists.push_back(
            {words[i], "l" + std::to_string(i), count_words[i % count_words.size()]});
    }
    PlyFile every_word;
    every_word.elements.push_back(make_element("scalars", scalars, 3, {}, next));
    every_word.elements.push_back(make_element("lists", typed_lists, 3, {2, 0, 3, 1}, next));
    cases.push_back({"every type word as scalars, list items and list counts", every_word});

    PlyFile empty_element = point_cloud_file(2, next);
    // Placed first, with no records to encode. Four trillion records of no bytes must cost neither
    // input nor time: stepping through them one by one would stall the test, and reading even one
    // byte for them would shift the point cloud behind.
    empty_element.elements.insert(empty_element.elements.begin(),
                                  PlyElement{"material", "4000000000000", {}, {}});
    cases.push_back({"an element without properties and a count of 4 trillion", empty_element});

    PlyFile fixed_vertices;
    fixed_vertices.elements.push_back(make_element("vertex",
                                                   {{"float", "x"},
                                                    {"float", "y"},
                                                    {"float", "z"},
                                                    {"float", "confidence"},
                                                    {"uchar", "red"},
                                                    {"uchar", "green"},
                                                    {"uchar", "blue"}},
                                                   3, {}, next));
    cases.push_back({"the fixed vertex records without a face element", fixed_vertices});

    PlyFile no_comment = point_cloud_file(2, next);
    no_comment.preamble.clear();
    cases.push_back({"a header without a comment line", no_comment});

    PlyFile other_lines = point_cloud_file(1, next);
    other_lines.preamble = {"obj_info made by a scanner", "comment second", "anything else"};
    cases.push_back({"other header lines are copied and have no effect", other_lines});

    // Fractional counts: a vertex count keeps whole records (2.7 gives 2);
    // any other count rounds half to even (2.5 gives 2, 3.5 gives 4).
    PlyFile fractions;
    // The records are built first and only the count's text is replaced. Two vertices are stored,
    // so rounding 2.7 to 3 would take the first face's bytes as a third vertex.
    fractions.elements.push_back(make_element("vertex", {{"float", "x"}}, 2, {}, next));
    fractions.elements.back().count = "2.7";
    fractions.elements.push_back(make_element("face", {{"int", "v", "uchar"}}, 2, {1, 2}, next));
    fractions.elements.back().count = "2.5";
    // Four records are stored, since 3.5 must give 4; dropping the fraction would leave the last
    // one uncopied.
    fractions.elements.push_back(make_element("edge", {{"short", "v"}}, 4, {}, next));
    fractions.elements.back().count = "3.5";
    cases.push_back({"fractional counts by element name", fractions});

    PlyFile negative;
    negative.elements.push_back(make_element("vertex", {{"float", "x"}}, 2, {}, next));
    // No edge is stored, so the body ends after the two floats. Unlike a negative list count, a
    // negative element count adds no warning row.
    negative.elements.push_back(make_element("edge", {{"short", "v"}}, 0, {}, next));
    negative.elements.back().count = "-3";
    cases.push_back({"a negative count gives no records", negative});
    return cases;
}

// The expected bytes come from the encoder and not from converting back, so a mistake made alike
// in both directions still shows. The header is compared too, as part of the output.
TEST(DeclaredLayout, EveryLayoutConvertsInBothByteOrders) {
    for (const auto& c : layout_cases()) {
        for (const ByteOrder from : {ByteOrder::big, ByteOrder::little}) {
            SCOPED_TRACE(std::string(c.name) +
                         (from == ByteOrder::big ? ", from big" : ", from little"));
            // A new harness for each run, because its state and channels would otherwise carry
            // over from the conversion before.
            EngineHarness engine;
            const auto report = engine.convert(encode_declared(c.file, from));
            EXPECT_EQ(rows_of(report), Rows{});
            EXPECT_TRUE(report.records_copied);
            EXPECT_EQ(engine.output(), encode_declared(c.file, other(from)));
        }
    }
}

// Takes the byte-by-byte run as the reference; block transfers must match it in the report, the
// output and the state left behind.
TEST(DeclaredLayout, BlocksOfEverySizeGiveTheBytePathsResult) {
    for (const auto& c : layout_cases()) {
        SCOPED_TRACE(c.name);
        const Bytes input = encode_declared(c.file, ByteOrder::little);
        EngineHarness bytewise;
        bytewise.options.block_transfers = false;
        const auto expected = rows_of(bytewise.convert(input));
        // Blocks of 7 bytes cannot hold one double, so values have to span blocks. The largest,
        // 1,048,576 bytes, exceeds every body in the table.
        for (const std::size_t block : {std::size_t{7}, std::size_t{64}, std::size_t{1} << 20}) {
            SCOPED_TRACE("blocks of " + std::to_string(block));
            EngineHarness blocks;
            blocks.options.block_bytes = block;
            EXPECT_EQ(rows_of(blocks.convert(input)), expected);
            EXPECT_EQ(blocks.output(), bytewise.output());
            // This covers cells 1 to 4, the index count and the byte code. Cells 5 and 8 and the
            // two positions are not part of that list, so they are compared one by one below.
            EXPECT_EQ(blocks.cells(), bytewise.cells());
            EXPECT_EQ(blocks.state.cell_5.byte(), bytewise.state.cell_5.byte());
            EXPECT_EQ(blocks.state.cell_8.byte(), bytewise.state.cell_8.byte());
            // Blocks move many bytes at once, yet the positions must end where single-byte
            // transfers would have left them.
            EXPECT_EQ(blocks.state.read_pos, bytewise.state.read_pos);
            EXPECT_EQ(blocks.state.write_pos, bytewise.state.write_pos);
        }
    }
}

// A header from its lines after the format line.
Bytes header_of(const std::string& lines) {
    // Each line passed in must bring its own newline, since end_header follows directly. The
    // format is big-endian in every case.
    return bytes_of("ply\nformat binary_big_endian 1.0\n" + lines + "end_header\n");
}

// The layout has to be judged before the first output byte: a header written and then abandoned
// would already differ from the older file.
TEST(DeclaredLayout, LayoutsTheRecordsCannotFollowAreRefusedWritingNothing) {
    // The rows give the reasons only; the closing row that all refusals share is added in the
    // loop.
    struct Case {
        const char* name;
        std::string lines;
        Rows rows;
    };
    // After an element line this is a valid property, so the only thing left to refuse is what the
    // case names.
    const std::string x = "property float x\n";
    // 1E30 is beyond the largest 64-bit value, about 1.8E19, and 1E999999 overflows a double to
    // infinity. 9007199254740993 is 2^53 + 1, which as a double rounds to 2^53, so a limit tested
    // on the double has to refuse 2^53 itself. In the last case the rows follow a fixed order and
    // not the header's: the vertex lines come after the other elements, yet their row is first,
    // and their two oversized counts share it.
    const std::vector<Case> cases = {
        {"vertex count too large", "element vertex 1E30\n" + x, {"VERTEX COUNT TOO LARGE"}},
        {"face count beyond 64 bits",
         "element face 1E30\nproperty list uchar int v\n",
         {"FACE COUNT TOO LARGE"}},
        {"another element's count not finite",
         "element edge 1E999999\n" + x,
         {"ELEMENT COUNT TOO LARGE"}},
        {"an element count just past 2^53",
         "element edge 9007199254740993\n" + x,
         {"ELEMENT COUNT TOO LARGE"}},
        {"an element line of two words", "element edge\n" + x, {"ELEMENT LINE NOT SUPPORTED"}},
        {"a property before any element", x + "element vertex 1\n" + x, {"PROPERTY NOT SUPPORTED"}},
        {"a type of no known size",
         "element vertex 1\nproperty quad x\n",
         {"PROPERTY NOT SUPPORTED"}},
        {"a list counted by floats",
         "element face 1\nproperty list float int v\n",
         {"PROPERTY NOT SUPPORTED"}},
        {"a list counted by doubles",
         "element face 1\nproperty list double int v\n",
         {"PROPERTY NOT SUPPORTED"}},
        {"a list of an unknown type",
         "element face 1\nproperty list uchar quad v\n",
         {"PROPERTY NOT SUPPORTED"}},
        {"a list without a name",
         "element face 1\nproperty list uchar int\n",
         {"PROPERTY NOT SUPPORTED"}},
        {"a scalar without a name",
         "element vertex 1\nproperty float\n",
         {"PROPERTY NOT SUPPORTED"}},
        {"every refusal at once, each row once and in order",
         "property float early\nelement edge\nelement material 1E30\n" + x + "element face 1E30\n" +
             x + "element vertex 1E30\n" + x + "property quad q\n" + "element vertex 1E31\n" + x,
         {"VERTEX COUNT TOO LARGE", "FACE COUNT TOO LARGE", "ELEMENT COUNT TOO LARGE",
          "ELEMENT LINE NOT SUPPORTED", "PROPERTY NOT SUPPORTED"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness engine;
        const Bytes old_output = bytes_of("an older output, kept byte for byte");
        engine.fs.set_file("out.ply", old_output);
        // The 64 bytes after the header give a conversion that wrongly went ahead something to
        // copy, which would then show in the output.
        const auto report = engine.convert(concat_bytes(header_of(c.lines), Bytes(64, 0x5A)));
        Rows expected = c.rows;
        expected.push_back(cannot_process);
        EXPECT_EQ(rows_of(report), expected);
        EXPECT_FALSE(report.records_copied);
        EXPECT_EQ(engine.output(), old_output);
    }
}

// Where each value of the body ends, in order, for a file written in either
// byte order (the sizes are the same in both).
std::vector<std::size_t> value_ends(const PlyFile& file) {
    // The offsets run over the whole body and come out ascending, which the cut test relies on. A
    // face of 4 ints counted by a uchar gives 1, 5, 9, 13 and 17.
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    for (const auto& element : file.elements) {
        for (const auto& record : element.records) {
            for (std::size_t p = 0; p < record.size(); ++p) {
                const PlyProperty& property = element.properties[p];
                if (property.count_type.empty()) {
                    ends.push_back(at += type_bytes(property.type));
                    continue;
                }
                ends.push_back(at += type_bytes(property.count_type));
                // Entry 0 is the count itself, so the items start at 1. The stored items are
                // walked, whatever the count says: a count of 4,294,967,295 with 6 items behind it
                // still gives 7 ends.
                for (std::size_t i = 1; i < record[p].size(); ++i) {
                    ends.push_back(at += type_bytes(property.type));
                }
            }
        }
    }
    return ends;
}

// The body cut after `kept` bytes: the conversion keeps the values that end
// within them and stops before the first one that does not.
TEST(DeclaredLayout, ACutInputEndsBeforeTheFirstValueItDoesNotHoldWhole) {
    std::uint64_t next = 1;
    const PlyFile cloud = point_cloud_file(3, next);
    PlyFile faces;
    faces.elements.push_back(make_element("face", {{"int", "v", "uchar"}}, 3, {4, 5, 6}, next));
    // A count of 4,294,967,295 items, of which the input holds a few.
    PlyFile huge_count;
    huge_count.elements.push_back(make_element("face", {{"int", "v", "uint"}}, 1, {6}, next));
    // Only the count is overwritten. The six items stay, so the body is 4 + 6 * 4 = 28 bytes.
    huge_count.elements[0].records[0][0][0] = 0xFFFFFFFF;
    // The file is held by reference so that the size check below can recognise huge_count by its
    // address.
    struct Case {
        const char* name;
        const PlyFile& file;
        std::size_t kept;
    };
    // What each cut leaves: 50 bytes of the cloud keep 47, up to the cut double; 78 keep two whole
    // records; 24 bytes of faces keep 22, the second list's count and first index; 2 bytes of the
    // huge count keep nothing; 28 and 17 bytes keep 28 and 16.
    const std::vector<Case> cases = {
        {"inside a double", cloud, 39 + 8 + 3},
        {"at a record's edge", cloud, 2 * 39},
        {"inside a list", faces, 17 + 1 + 4 + 2},
        {"inside a list's count", huge_count, 2},
        {"after a huge list count", huge_count, 4 + 4 * 6},
        {"inside the items after a huge list count", huge_count, 4 + 4 * 3 + 1},
    };
    for (const auto& c : cases) {
        for (const ByteOrder from : {ByteOrder::big, ByteOrder::little}) {
            SCOPED_TRACE(std::string(c.name) +
                         (from == ByteOrder::big ? ", from big" : ", from little"));
            const Bytes body = declared_body(c.file, from);
            // A cut must remove something, or no warning would be due. The huge count is the
            // exception: all 28 bytes may be kept, because the items it declares reach far past
            // them.
            ASSERT_LT(c.kept, body.size() + (&c.file == &huge_count ? 1 : 0));
            const Bytes input = concat_bytes(bytes_of(declared_header(c.file, from)),
                                             Bytes(body.begin(), body.begin() + c.kept));
            std::size_t whole = 0;
            // The ends ascend, so the last one within the cut wins. If none fits, the length stays
            // 0 and the header alone is expected.
            for (const std::size_t end : value_ends(c.file)) {
                if (end <= c.kept) {
                    whole = end;
                }
            }
            // Encoded whole and cut afterwards: values have the same sizes in both orders, so the
            // cut falls between the same two values.
            const Bytes converted = declared_body(c.file, other(from));
            const Bytes expected =
                concat_bytes(bytes_of(declared_header(c.file, other(from))),
                             Bytes(converted.begin(), converted.begin() + whole));
            for (const bool blocks : {false, true}) {
                SCOPED_TRACE(blocks ? "in blocks" : "byte by byte");
                EngineHarness engine;
                engine.options.block_transfers = blocks;
                // Sixteen bytes are fewer than a 39-byte point or the first 17-byte face, so
                // records cross block edges on the way to the cut.
                engine.options.block_bytes = 16;
                const auto report = engine.convert(input);
                EXPECT_EQ(rows_of(report), Rows{input_ends});
                EXPECT_EQ(engine.output(), expected);
            }
        }
    }
}

TEST(DeclaredLayout, ANegativeSignedCountIsWrittenAsItIsAndReadAsNoItems) {
    struct Case {
        const char* count_type;
        std::uint64_t count;
    };
    // As signed values these are -1, -128, -2 and -2147483648. Taken as unsigned, 0xFFFE would ask
    // for 65534 items and swallow the flags and the last face as indices.
    for (const Case c :
         {Case{"char", 0xFF}, Case{"int8", 0x80}, Case{"short", 0xFFFE}, Case{"int", 0x80000000}}) {
        SCOPED_TRACE(c.count_type);
        std::uint64_t next = 1;
        PlyFile file;
        file.elements.push_back(
            make_element("face", {{"int", "v", c.count_type}, {"uchar", "flags"}}, 3, {2}, next));
        // The middle face's count is negative: it is followed by its flags only.
        file.elements[0].records[1][0] = {c.count};
        for (const ByteOrder from : {ByteOrder::big, ByteOrder::little}) {
            EngineHarness engine;
            const auto report = engine.convert(encode_declared(file, from));
            // No early end is reported either, which shows that the flags and the last face were
            // found in their places.
            EXPECT_EQ(rows_of(report), Rows{negative_count});
            EXPECT_EQ(engine.output(), encode_declared(file, other(from)));
        }
    }
    // Both warnings: the negative count's first.
    std::uint64_t next = 1;
    PlyFile file;
    file.elements.push_back(make_element("face", {{"int", "v", "char"}}, 2, {2}, next));
    // The first face is now the single byte 0xFF, -1 as a char. The second takes 1 + 2 * 4 = 9
    // bytes, so dropping the input's last byte cuts its last index.
    file.elements[0].records[0][0] = {0xFF};
    Bytes input = encode_declared(file, ByteOrder::big);
    input.pop_back();
    EngineHarness engine;
    EXPECT_EQ(rows_of(engine.convert(input)), (Rows{negative_count, input_ends}));
}

// The format line grows by three bytes from big to little, so converted bytes land on input that
// lies ahead of the one being converted. The result must still be that of reading an untouched
// copy.
TEST(DeclaredLayout, OneFileForBothNamesGivesWhatConvertingACopyGives) {
    std::uint64_t next = 1;
    PlyFile file = point_cloud_file(40, next);
    // A list of 300 indices takes 1200 bytes, many times the 64-byte block used below.
    file.elements.push_back(make_element("face", {{"uint", "v", "ushort"}}, 9, {3, 300, 0}, next));
    for (const ByteOrder from : {ByteOrder::big, ByteOrder::little}) {
        for (const bool blocks : {false, true}) {
            SCOPED_TRACE(std::string(from == ByteOrder::big ? "from big" : "from little") +
                         (blocks ? ", in blocks" : ", byte by byte"));
            EngineHarness engine;
            engine.options.block_transfers = blocks;
            engine.options.block_bytes = 64;
            const Bytes input = encode_declared(file, from);
            engine.fs.set_file("in.ply", input);
            const auto report = engine.convert_names("in.ply", "in.ply");
            EXPECT_EQ(rows_of(report), Rows{});
            // Written over the original: where the converted file is the
            // shorter, the original's last bytes stay behind it.
            Bytes expected = encode_declared(file, other(from));
            if (expected.size() < input.size()) {
                expected.insert(expected.end(), input.end() - 3, input.end());
            }
            EXPECT_EQ(engine.fs.file("in.ply"), expected);
        }
    }
}

}  // namespace
}  // namespace plyswap::testing
