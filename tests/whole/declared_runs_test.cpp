// Whole runs of the headless program on files whose header declares its own
// layout, the way scanners and modelling tools write them: point clouds
// and meshes of every type convert in both directions, in place, and over a
// longer file; a refused file, declared or not, is left byte for byte as
// it was, whether it is an existing output or the input itself; a cut input
// ends before the first value it does not hold whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/declared_ply.h"
#include "support/headless_run.h"
#include "support/temp_folder.h"
#include "whole/page_rows.h"

namespace plyswap::testing {
namespace {

// These rows have to match the program's page letter for letter, as convert() compares the whole
// page.
const std::string input_ends = "WARNING: INPUT ENDS BEFORE THE LAST RECORD";
const std::string negative_count = "WARNING: NEGATIVE LIST COUNT READ AS ZERO";

ByteOrder other(ByteOrder order) {
    return order == ByteOrder::big ? ByteOrder::little : ByteOrder::big;
}

const char* direction(ByteOrder from) {
    return from == ByteOrder::big ? "big to little" : "little to big";
}

// Where two byte strings first differ, for failure messages.
std::string first_difference(const Bytes& a, const Bytes& b) {
    // The scan stops at the end of the shorter string, and positions count from 0. When 10 bytes
    // are the start of 13, it gives "byte 10 of 10 and 13"; equal strings give their common
    // length.
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    return "first difference at byte " + std::to_string(at) + " of " + std::to_string(a.size()) +
           " and " + std::to_string(b.size());
}

// Converts `in` to `out` and checks the run's page and status.
void convert(const std::string& in, const std::string& out, const Rows& rows = {}) {
    // Refusals go through here too: the program ends with status 0 and without a dialog even then,
    // so the rows on the page are what tells a refusal or a warning from a plain conversion. With
    // no rows given, an unexpected warning fails the comparison.
    const auto run = run_headless(convert_script(in, out));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.dialogs.empty()) << run.errors;
    EXPECT_EQ(run.page, expected_page(in, out, rows));
}

TEST(DeclaredRuns, PointCloudInBothDirectionsInPlaceAndOverALongerFile) {
    TempFolder folder;
    std::uint64_t next = 1;
    const PlyFile cloud = point_cloud_file(300, next);
    const std::string in = folder / "cloud.ply";
    const std::string out = folder / "out.ply";
    for (const ByteOrder from : {ByteOrder::big, ByteOrder::little}) {
        SCOPED_TRACE(direction(from));
        // The same values encoded in both orders: one is the input, the other what the program has
        // to make of it.
        const Bytes original = encode_declared(cloud, from);
        const Bytes converted = encode_declared(cloud, other(from));

        write_bytes(in, original);
        // The first run has to create its output; the next one writes over an existing file.
        std::filesystem::remove(out);
        convert(in, out);
        EXPECT_EQ(read_bytes(out), converted);
        EXPECT_EQ(read_bytes(in), original);

        // Over a longer file: its last bytes stay after the converted ones.
        const Bytes longer(converted.size() + 100, 0xC3);
        write_bytes(out, longer);
        convert(in, out);
        Bytes expected = converted;
        // The program writes over an existing output without shortening it, so the 100 bytes
        // beyond the converted length keep their 0xC3.
        expected.insert(expected.end(), 100, 0xC3);
        EXPECT_EQ(read_bytes(out), expected);

        // In place: the original written over, as a copy would be; where
        // the converted file is shorter the original's last 3 bytes stay.
        convert(in, in);
        expected = converted;
        // The format line says "little" or "big", a difference of 3 letters. From little to big
        // the result is 3 bytes shorter, so the file's old last 3 bytes remain; from big to little
        // it is 3 bytes longer and covers everything.
        if (expected.size() < original.size()) {
            expected.insert(expected.end(), original.end() - 3, original.end());
        }
        EXPECT_EQ(read_bytes(in), expected);
    }
}

TEST(DeclaredRuns, MeshesListsAndElementsOfEveryKind) {
    std::uint64_t next = 1;
    struct Case {
        const char* name;
        PlyFile file;
    };
    std::vector<Case> cases;
    PlyFile mesh;
    // A property of two words is a type and a name; a third word makes it a list, with the first
    // word as the type of its items and the third as the type of its count.
    mesh.elements.push_back(
        make_element("vertex", {{"ushort", "a"}, {"short", "b"}, {"float", "x"}}, 20, {}, next));
    // The counts take two bytes, so they have to be swapped as well as read in the input's order:
    // 300 is 0x012C, and read the wrong way round it would be 0x2C01, or 11265 items. 0 is a list
    // without items, and 128 and 255 are values that a signed byte could not hold.
    mesh.elements.push_back(make_element("face", {{"uint", "vertex_indices", "ushort"}}, 6,
                                         {3, 0, 128, 255, 300, 4}, next));
    cases.push_back({"ushort and short values, faces of up to 300 indices", mesh});
    PlyFile int32_faces;
    int32_faces.elements.push_back(
        make_element("vertex", {{"float", "x"}, {"float", "y"}}, 4, {}, next));
    // The sized type names stand for the same widths as int and uint, here with a count of four
    // bytes.
    int32_faces.elements.push_back(
        make_element("face", {{"uint32", "vertex_index", "int32"}}, 5, {3, 4}, next));
    cases.push_back({"faces as list int32 uint32", int32_faces});
    PlyFile three;
    three.elements.push_back(make_element("vertex", {{"float", "x"}, {"float", "y"}}, 3, {}, next));
    // The flags follow a list, so their place depends on its count: 1 byte of count and 3 ints put
    // them at offset 13 of a 14-byte record. The edges after the faces are found only if each face
    // was measured correctly.
    three.elements.push_back(
        make_element("face", {{"int", "v", "uchar"}, {"uchar", "flags"}}, 2, {3}, next));
    three.elements.push_back(make_element("edge", {{"int", "v1"}, {"int", "v2"}}, 2, {}, next));
    cases.push_back({"vertex, face with extra properties, edge", three});
    PlyFile lists;
    // Neither vertex nor face is present, which is no error once the header declares its
    // properties. Single bytes read the same in both orders, so the first list stays as it is
    // while the doubles of the second are swapped.
    lists.elements.push_back(make_element(
        "strip", {{"uchar", "bytes", "uchar"}, {"double", "weights", "uint8"}}, 4, {5, 0}, next));
    cases.push_back({"a list of single bytes and a list of doubles", lists});
    PlyFile empty = point_cloud_file(3, next);
    // Records without properties take no bytes, so the points begin right after the header
    // whatever this count says. The number is too large for 32 bits, and stepping through the
    // records one by one would keep the run busy for very long.
    empty.elements.insert(empty.elements.begin(), PlyElement{"material", "4000000000000", {}, {}});
    cases.push_back({"an element without properties counted 4 trillion", empty});
    PlyFile fixed_vertices;
    // Four floats and three colour bytes make records of 19 bytes, so from the second one on the
    // floats do not start at multiples of 4.
    fixed_vertices.elements.push_back(make_element("vertex",
                                                   {{"float", "x"},
                                                    {"float", "y"},
                                                    {"float", "z"},
                                                    {"float", "confidence"},
                                                    {"uchar", "red"},
                                                    {"uchar", "green"},
                                                    {"uchar", "blue"}},
                                                   5, {}, next));
    cases.push_back({"the fixed vertex records without faces", fixed_vertices});
    PlyFile no_comment = point_cloud_file(2, next);
    no_comment.preamble.clear();
    cases.push_back({"a header without a comment line", no_comment});
    PlyFile fractions;
    fractions.elements.push_back(make_element("vertex", {{"float", "x"}}, 3, {}, next));
    // Only the count's text changes; the records made above stay. The files hold 3 vertices for
    // 3.9, 2 faces for 2.5 and 4 edges for 3.5, so vertex and face counts are cut down while the
    // edge count takes in the started record. Reading a fourth vertex would shift everything after
    // it, and stopping at 3 edges would leave the last one unswapped.
    fractions.elements.back().count = "3.9";
    fractions.elements.push_back(make_element("face", {{"int", "v", "uchar"}}, 2, {2}, next));
    fractions.elements.back().count = "2.5";
    fractions.elements.push_back(make_element("edge", {{"int", "v"}}, 4, {}, next));
    fractions.elements.back().count = "3.5";
    cases.push_back({"fractional counts: vertex 3.9, face 2.5, edge 3.5", fractions});

    TempFolder folder;
    const std::string in = folder / "in.ply";
    const std::string out = folder / "out.ply";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each case runs in one direction, taken in turn by its index, so a case added in the
        // middle turns the direction of those behind it.
        const ByteOrder from = i % 2 == 0 ? ByteOrder::little : ByteOrder::big;
        SCOPED_TRACE(std::string(cases[i].name) + ", " + direction(from));
        write_bytes(in, encode_declared(cases[i].file, from));
        // The cases differ in length, and a longer output left from the one before would keep its
        // end behind the new file.
        std::filesystem::remove(out);
        convert(in, out);
        EXPECT_EQ(read_bytes(out), encode_declared(cases[i].file, other(from)));
    }
}

// Every way a file is refused, each leaving an existing output and an input
// given as its own output byte for byte as they were.
struct Refusal {
    // The input is the text of the whole file, and the rows are what the page shows for it, in
    // order.
    const char* name;
    std::string input;
    Rows rows;
};

std::vector<Refusal> refusals() {
    const std::string cannot_read = "Can not read this type of file";
    const std::string cannot_process = "CAN NOT PROCESS FILE";
    // It starts with the 4 bytes of "ply" and its line end, so substr(4) gives the format line
    // alone, for headers that need another line before it.
    const std::string format = "ply\nformat binary_little_endian 1.0\n";
    const std::string x = "property float x\n";
    // Filler for the records, so that those cases are refused for their header and not for a lack
    // of data.
    const std::string body(40, 'B');
    // Without property lines both counts are required and both are reported, so two rows come
    // before the last one. Once properties are declared, the row names the element at fault, and
    // any element other than vertex and face is called ELEMENT. 1E30 is a readable number, refused
    // for its size.
    return {
        {"first line not ply",
         "PLY\n" + format.substr(4) + "end_header\n" + body,
         {cannot_read, "Header does not have 'ply' as 1st line"}},
        {"ascii",
         "ply\nformat ascii 1.0\nelement vertex 1\n" + x + "end_header\n1.0\n",
         {cannot_read, "ASCII ply files can not be read"}},
        {"no binary format line",
         "ply\ncomment first\n" + format.substr(4) + "end_header\n",
         {cannot_read, "Line 2 is not a binary format line"}},
        {"no end_header",
         format + "comment\nelement vertex 2\n" + x,
         {cannot_read, "Header has no 'end_header' line"}},
        {"counts missing",
         format + "comment\nend_header\n" + body,
         {"VERTEX NOT FOUND!", "FACE NOT FOUND!", cannot_process}},
        {"fixed counts too large",
         format + "comment\nelement vertex 1E30\nelement face 1E30\nend_header\n" + body,
         {"VERTEX COUNT TOO LARGE", "FACE COUNT TOO LARGE", cannot_process}},
        {"declared vertex count too large",
         format + "element vertex 1E30\n" + x + "end_header\n",
         {"VERTEX COUNT TOO LARGE", cannot_process}},
        {"declared face count too large",
         format + "element face 1E30\nproperty list uchar int v\nend_header\n",
         {"FACE COUNT TOO LARGE", cannot_process}},
        {"another element's count too large",
         format + "element edge 1E30\n" + x + "end_header\n",
         {"ELEMENT COUNT TOO LARGE", cannot_process}},
        {"element line of two words",
         format + "element edge\n" + x + "end_header\n" + body,
         {"ELEMENT LINE NOT SUPPORTED", cannot_process}},
        {"property not supported",
         format + "element vertex 2\nproperty quad x\nend_header\n" + body,
         {"PROPERTY NOT SUPPORTED", cannot_process}},
    };
}

TEST(DeclaredRuns, ARefusedFileLeavesAnExistingOutputAsItWas) {
    TempFolder folder;
    const std::string in = folder / "in.ply";
    const std::string out = folder / "out.ply";
    const Bytes older = bytes_of("an older output, which a refusal must not touch\n");
    for (const auto& c : refusals()) {
        SCOPED_TRACE(c.name);
        write_file(in, c.input);
        write_bytes(out, older);
        // The rows are checked along with the bytes: an untouched output alone could also come
        // from a run that stopped for some other reason.
        convert(in, out, c.rows);
        EXPECT_EQ(read_bytes(out), older);
    }
    // The empty input: refused too, and the output still as it was.
    write_file(in, "");
    write_bytes(out, older);
    convert(in, out, {"Can not read this type of file", "Input file is empty"});
    EXPECT_EQ(read_bytes(out), older);
}

TEST(DeclaredRuns, ARefusedFileGivenAsItsOwnOutputStaysAsItWas) {
    TempFolder folder;
    const std::string in = folder / "in.ply";
    for (const auto& c : refusals()) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, as input and output are one file and a failed case would
        // otherwise spoil the next.
        write_file(in, c.input);
        convert(in, in, c.rows);
        EXPECT_EQ(read_file(in), c.input);
    }
}

// Cut inputs: the values the input holds whole are converted, the rest not.
TEST(DeclaredRuns, CutInputsAndNegativeCounts) {
    std::uint64_t next = 1;
    const PlyFile cloud = point_cloud_file(4, next);
    PlyFile faces;
    faces.elements.push_back(make_element("face", {{"int", "v", "uchar"}}, 3, {5}, next));
    PlyFile huge;
    huge.elements.push_back(make_element("face", {{"int", "v", "uint"}}, 1, {8}, next));
    // The first value of a list is its count. It now promises 4294967295 items while the 8 made
    // above are still there, so the input has to run out before the count does.
    huge.elements[0].records[0][0][0] = 0xFFFFFFFF;
    PlyFile negative;
    negative.elements.push_back(
        make_element("face", {{"int", "v", "char"}, {"uchar", "flags"}}, 3, {2}, next));
    // This list becomes its count alone. The record is then 2 bytes, the count and the flags,
    // between two of 10, which makes 22 in all. Read as 255, the count would swallow the flags and
    // the whole next face.
    negative.elements[0].records[1][0] = {0xFF};  // -1: no items
    struct Case {
        const char* name;
        // A reference, so the files above have to outlive the cases.
        const PlyFile& file;
        std::size_t kept;       // body bytes the input holds
        std::size_t converted;  // body bytes of whole values among them
        Rows rows;
    };
    // The double is cut after one point, two doubles and 5 bytes: 64 are kept and 59 converted.
    // The list is cut after a face of 21 bytes, a count, two ints and 3 bytes: 33 kept, 30
    // converted. The other two inputs hold whole values to their end, so both numbers agree; the
    // huge count still warns because items are missing.
    const std::vector<Case> cases = {
        // A point is 3 doubles, 3 floats, 3 bytes and an int: 43 bytes.
        {"inside a double", cloud, 43 + 16 + 5, 43 + 16, {input_ends}},
        {"inside a list", faces, 21 + 1 + 8 + 3, 21 + 1 + 8, {input_ends}},
        {"after a huge list count", huge, 4 + 32, 4 + 32, {input_ends}},
        {"a negative char count", negative, 3 * 1 + 2 * 8 + 3, 3 + 16 + 3, {negative_count}},
    };
    TempFolder folder;
    const std::string in = folder / "in.ply";
    const std::string out = folder / "out.ply";
    for (const auto& c : cases) {
        for (const ByteOrder from : {ByteOrder::big, ByteOrder::little}) {
            SCOPED_TRACE(std::string(c.name) + ", " + direction(from));
            // The cut is measured in the body, as the header's length changes with the byte order.
            const Bytes body = declared_body(c.file, from);
            // Beyond the end of the body, begin() + kept would not be a valid iterator.
            ASSERT_LE(c.kept, body.size());
            write_bytes(in, concat_bytes(bytes_of(declared_header(c.file, from)),
                                         Bytes(body.begin(), body.begin() + c.kept)));
            std::filesystem::remove(out);
            convert(in, out, c.rows);
            const Bytes converted = declared_body(c.file, other(from));
            // The header comes out whole, with its counts as declared, though fewer records follow
            // it. The bytes of the value that was cut are dropped, not copied.
            const Bytes expected =
                concat_bytes(bytes_of(declared_header(c.file, other(from))),
                             Bytes(converted.begin(), converted.begin() + c.converted));
            EXPECT_EQ(read_bytes(out), expected) << first_difference(read_bytes(out), expected);
        }
    }
}

// Files as real scanners and tools write them, generated here: each converts
// and converts back to the very bytes it started as.
TEST(DeclaredRuns, ScannerFilesConvertAndRoundTripByteForByte) {
    std::uint64_t next = 1;
    PlyFile normals;
    normals.preamble = {"comment generated like a scanner's point cloud",
                        "obj_info resolution 0.001"};
    // Six doubles make 48 bytes a point, so the body is 24000 bytes long.
    normals.elements.push_back(make_element("vertex",
                                            {{"double", "x"},
                                             {"double", "y"},
                                             {"double", "z"},
                                             {"double", "nx"},
                                             {"double", "ny"},
                                             {"double", "nz"}},
                                            500, {}, next));
    PlyFile range_scan;
    range_scan.preamble = {"comment generated like a range scan"};
    range_scan.elements.push_back(make_element("vertex",
                                               {{"float", "x"},
                                                {"float", "y"},
                                                {"float", "z"},
                                                {"float", "confidence"},
                                                {"float", "intensity"}},
                                               400, {}, next));
    // A count byte and three ints make 13 bytes, so the indices start at offsets that are not
    // multiples of 4. With 8000 bytes of vertices the body comes to 11900.
    range_scan.elements.push_back(
        make_element("face", {{"int", "vertex_indices", "uchar"}}, 300, {3}, next));
    struct Case {
        const char* name;
        const PlyFile& file;
        ByteOrder order;
    };
    TempFolder folder;
    for (const Case& c : {Case{"little-endian doubles with normals", normals, ByteOrder::little},
                          Case{"big-endian range scan with faces", range_scan, ByteOrder::big}}) {
        SCOPED_TRACE(c.name);
        const std::string original = folder / "original.ply";
        const std::string converted = folder / "converted.ply";
        const std::string back = folder / "back.ply";
        // The second file is shorter than the first, and an output is not shortened when written
        // over: left in place, the first case's files would show their ends behind the second's.
        std::filesystem::remove(converted);
        std::filesystem::remove(back);
        write_bytes(original, encode_declared(c.file, c.order));
        convert(original, converted);
        const Bytes expected = encode_declared(c.file, other(c.order));
        // Checked on its own, since a program that changed nothing would pass the round trip
        // below.
        EXPECT_EQ(read_bytes(converted), expected)
            << first_difference(read_bytes(converted), expected);
        // The input is what the first run wrote, so this also shows that the program can read its
        // own output.
        convert(converted, back);
        EXPECT_EQ(read_bytes(back), read_bytes(original));
    }
}

}  // namespace
}  // namespace plyswap::testing
