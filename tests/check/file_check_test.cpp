// Checking files: a table of small malformed files, each with the problem
// found and where it is said to be; the first twenty problems kept and the
// rest counted; and the checker agreeing with the conversion about every
// file the conversion tests and the fuzz corpora hold.
#include "check/file_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>

#include "stream/stream_conversion.h"
#include "support/declared_ply.h"
#include "support/memory_streams.h"

namespace plyswap::testing {
namespace {

using check::Finding;
using check::Severity;

// Pieces of 64 bytes for the parallel first pass, so that small files are
// read in many; none to leave every record to the walk.
check::FileCheck check(const Bytes& bytes, bool strict = false, std::size_t piece_bytes = 64) {
    MemoryInput in(bytes, {.piece = 5});
    check::CheckOptions options;
    options.strict = strict;
    options.buffer_bytes = 4096;
    options.uniform.piece_bytes = piece_bytes;
    return check::check_file(in, options);
}

// Gives header strings the same type as the byte lists, so that join can put the two together.
Bytes text(const std::string& bytes) {
    return bytes_of(bytes);
}

// Shifts each value by 0, 8, 16 and 24 bits and appends the low byte each time, so the least
// significant byte comes first whatever the order of the machine the test runs on: 0x01020304
// becomes 04 03 02 01.
Bytes le32(std::initializer_list<std::uint32_t> values) {
    Bytes bytes;
    for (const std::uint32_t value : values) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    return bytes;
}

// Takes each float's bit pattern with bit_cast and leaves the byte order to le32: 1.0f is
// 0x3f800000 and becomes 00 00 80 3f. No arithmetic touches the value, so NaN and infinity can be
// written the same way as a finite coordinate.
Bytes le_floats(std::initializer_list<float> values) {
    Bytes bytes;
    for (const float value : values) {
        const Bytes word = le32({std::bit_cast<std::uint32_t>(value)});
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    return bytes;
}

// Lays the parts end to end with nothing between them. The offsets the tests expect are sums of
// part lengths, so a byte put in between would shift them.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Three vertices of x y z, then faces of a list uchar int.
const std::string mesh_header =
    "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
    "property float y\nproperty float z\nelement face FACES\n"
    "property list uchar int vertex_indices\nend_header\n";

// Replaces the five letters of the placeholder FACES with the count in decimal. The header grows
// with the digits of the count, so an offset worked out from one count's header holds for another
// count only if it has as many digits.
std::string with_faces(std::size_t faces) {
    const std::size_t at = mesh_header.find("FACES");
    return mesh_header.substr(0, at) + std::to_string(faces) + mesh_header.substr(at + 5);
}

// Nine floats of 4 bytes: three vertices of 12 bytes, 36 in all. The table's offsets add this 36
// to the header's length to reach the first face.
const Bytes vertices = le_floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
// One count byte and three 4-byte indices, 13 bytes. Face n of a run of these begins 13 * n bytes
// after the vertices.
const Bytes triangle = join({Bytes{3}, le32({0, 1, 2})});

// What a row of the table asks of one finding. The fields are given in order, with {} for those
// passed over, so a field added anywhere but at the end would shift the values of the rows that
// fill in later ones.
struct Expected {
    std::string kind;
    Severity severity;
    std::string says;  // part of the message
    // Compared even when left empty: a row that gives no header line asserts that the finding
    // names none. The element, offset and line are compared only when a row gives them.
    std::optional<std::uint64_t> header_line{};
    std::optional<std::string> element{};
    // Compared whenever the row names an element, so a row with an element has to give its record
    // as well. Records are counted from 0 within their own element.
    std::optional<std::int64_t> record{};
    std::optional<std::uint64_t> offset{};
    std::optional<std::uint64_t> line{};
};

struct Case {
    const char* name;
    Bytes file;
    // The complete list, in the order the checker reports. An empty list asserts that the file
    // gives no finding at all, not even a note.
    std::vector<Expected> found;
    // Passed on to the check's strict option. A NaN coordinate shows the difference: it is a note
    // in a row that leaves this false, and a warning in the row that sets it.
    bool strict = false;
};

// Builds the table afresh at each call. The files serve twice: here with the findings written
// beside them, and again through for_each_test_file, which takes the bytes alone. A row added here
// therefore also has to satisfy the comparison with the conversion and the comparisons between
// ways of reading.
std::vector<Case> cases() {
    // The length of the header for two faces. Rows that declare one or three faces use it too,
    // which holds because those counts also have a single digit.
    const std::uint64_t header = with_faces(2).size();
    const std::string text_header =
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty uchar c\n"
        "end_header\n";
    const auto with_endings = [&](const std::string& ending) {
        std::string lines = text_header;
        for (std::size_t at = 0; (at = lines.find('\n', at)) != std::string::npos;) {
            lines.replace(at, 1, ending);
            // Steps over the whole ending just written. With CR LF, a search resumed at the same
            // place would find the LF just put in and replace it again without end.
            at += ending.size();
        }
        return lines;
    };
    // The mesh's header with its face list of another index type or name.
    const auto faces_as = [&](const std::string& list, const std::string& order) {
        // Both replacements rely on the length of the text they remove: "uchar int vertex_indices"
        // has 24 characters and "little" has 6. The second also counts on "little" appearing first
        // in the format line, so the list text passed in must not bring the word itself.
        std::string lines = with_faces(2);
        lines.replace(lines.find("uchar int vertex_indices"), 24, list);
        lines.replace(lines.find("little"), 6, order);
        return lines;
    };
    // These headers differ in length from the plain one, so the rows that use them add up their
    // offsets from their own size. With uchar indices a triangle takes 1 + 3 = 4 bytes and face 1
    // begins at 36 + 4; with ushort indices it takes 1 + 6 = 7 bytes and face 1 begins at 36 + 7.
    const std::string uchar_indices = faces_as("uchar uchar vertex_indices", "little");
    const std::string ushort_indices = faces_as("uchar ushort vertex_indices", "big");
    const std::string named_index = faces_as("uchar int vertex_index", "little");
    const std::string crlf_header = with_endings("\r\n");
    const std::string cr_header = with_endings("\r");
    // The byte counts in the messages can be worked out from the rows. The cut list holds 6 of its
    // 13 bytes, so 7 are wanting. The cut vertex lacks 5 bytes, and two faces still to come need
    // at least a count byte each, which makes "at least 7". The float colours fill 32 bytes where
    // two records of 4 + 3 bytes take 14, which leaves 18. Among the bad indices, 3 in the first
    // face and 0xffffffff and 5 in the second lie outside [0, 3), three in all.
    return {
        {"sound", join({text(with_faces(2)), vertices, triangle, triangle}), {}},
        {"a count one too large",
         join({text(with_faces(3)), vertices, triangle, triangle}),
         {{"body_ends_early",
           Severity::error,
           "the body ends at least 1 byte before",
           {},
           "face",
           2,
           header + 36 + 26}}},
        {"a count too small",
         join({text(with_faces(1)), vertices, triangle, triangle}),
         {{"tail", Severity::warning, "13 bytes after the last record", {}, {}, {}, header + 49}}},
        // The offset is where the record the body ends in begins.
        {"a cut list",
         join({text(with_faces(2)), vertices, triangle, Bytes{3, 0, 0, 0, 0, 1}}),
         {{"body_ends_early",
           Severity::error,
           "the body ends 7 bytes before",
           {},
           "face",
           1,
           header + 36 + 13}}},
        {"a cut vertex",
         join({text(with_faces(2)), Bytes(vertices.begin(), vertices.end() - 5)}),
         {{"body_ends_early",
           Severity::error,
           "the body ends at least 7 bytes before the last record, in record 2 of element vertex",
           {},
           "vertex",
           2,
           header + 24}}},
        {"float colours under a uchar header",
         join({text("ply\nformat binary_little_endian 1.0\nelement vertex 2\nproperty float x\n"
                    "property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n"),
               le_floats({1, 0.5f, 0.25f, 0.125f, 2, 0.5f, 0.25f, 0.125f})}),
         {{"tail", Severity::warning, "18 bytes after the last record"}}},
        {"an extra line end after end_header",
         join({text(with_faces(0) + "\n"), vertices}),
         {{"tail", Severity::warning,
           "1 byte after the last record: end_header seems to be followed by an extra line end"}}},
        {"indices out of range, and a NaN coordinate as a note",
         join({text(with_faces(2)), le_floats({0, 0, 0, NAN, 0, 0, 0, INFINITY, 0}), Bytes{3},
               le32({0, 3, 2}), Bytes{3}, le32({0xffffffffu, 1, 5})}),
         {{"non_finite_coordinate",
           Severity::note,
           "2 vertices with a NaN or infinite",
           {},
           "vertex",
           1,
           header + 12},
          {"index_out_of_range",
           Severity::warning,
           "3 vertex indices outside [0, 3)",
           {},
           "face",
           0,
           header + 36}}},
        {"a NaN coordinate, strictly",
         join({text(with_faces(0)), le_floats({0, 0, 0, 0, 0, 0, 0, NAN, 0})}),
         {{"non_finite_coordinate", Severity::warning, "1 vertex with", {}, "vertex", 2}},
         true},
        {"edges out of range and negative counts",
         join({text("ply\nformat binary_big_endian 1.0\nelement vertex 1\nproperty uchar v\n"
                    "element edge 2\nproperty int vertex1\nproperty int vertex2\n"
                    "element strip 2\nproperty list char uchar s\nend_header\n"),
               Bytes{7, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xfe}}),
         {{"index_out_of_range", Severity::warning, "1 vertex index outside [0, 1)", {}, "edge", 0},
          {"negative_count", Severity::warning, "2 negative list counts", {}, "strip", 0}}},
        {"every header line many readers reject",
         join({text("ply\ncomment before\nformat binary_little_endian 1.0\n\nelement vertex 1\n"
                    "property uchar a\nproperty uchar a\nweird line\nelement vertex 0\n"
                    "end_header\n"),
               Bytes{1, 2}}),
         {{"header_line", Severity::warning, "a line before the format line", 2},
          {"header_line", Severity::warning, "an empty line", 4},
          {"header_line", Severity::warning, "a second property of the same name", 7},
          {"header_line", Severity::warning, "a line of no keyword", 8},
          {"header_line", Severity::warning, "a second element of the same name", 9}}},
        {"text values at fault, each line checked",
         text(text_header + "1 2\nabc 3\n4 256\n"),
         {{"value",
           Severity::error,
           "line 8, element vertex, record 1, property x: \"abc\"",
           {},
           "vertex",
           1,
           {},
           8},
          {"value", Severity::error, "\"256\" is out of range for uchar", {}, "vertex", 2, {}, 9}}},
        {"text values at fault in each element, a blank line among them",
         text("ply\nformat ascii 1.0\nelement a 2\nproperty uchar c\nelement b 2\n"
              "property uchar d\nend_header\nx\n1\n2\n\n300\n"),
         {{"value", Severity::error, "line 8, element a, record 0, property c", {}, "a", 0, {}, 8},
          {"value",
           Severity::error,
           "line 11, element b, record 1: a blank line",
           {},
           "b",
           1,
           {},
           11},
          {"value",
           Severity::error,
           "line 12, element b, record 1, property d: \"300\"",
           {},
           "b",
           1,
           {},
           12}}},
        {"text ending early",
         text(text_header + "1 2\n"),
         {{"body_ends_early",
           Severity::error,
           "the text ends 2 lines before the last record",
           {},
           "vertex",
           1,
           {},
           8}}},
        {"not a PLY file",
         text("PLY\nformat ascii 1.0\nend_header\n"),
         {{"refused", Severity::error, "Header does not have 'ply' as 1st line", 1}}},
        {"a zero byte inside an element's name",
         join({text("ply\nformat binary_little_endian 1.0\nelement vert" + std::string(1, '\0') +
                    "ex 1\nproperty uchar a\nend_header\n"),
               Bytes{7}}),
         {{"header_line", Severity::warning, "a control byte (\\x00) in the line", 3}}},
        {"a lone CR inside a line of LF lines, and a DEL",
         join({text("ply\nformat binary_little_endian 1.0\ncomment a\rb\ncomment \x7f\n"
                    "element vertex 1\nproperty uchar a\nend_header\n"),
               Bytes{7}}),
         {{"header_line", Severity::warning, "a control byte (\\r) in the line", 3},
          {"header_line", Severity::warning, "a control byte (\\x7f) in the line", 4}}},
        {"a tab is no control byte",
         join({text("ply\nformat binary_little_endian 1.0\ncomment a\tb\n"
                    "element vertex 1\nproperty uchar a\nend_header\n"),
               Bytes{7}}),
         {}},
        {"a header of no elements", text("ply\nformat binary_little_endian 1.0\nend_header\n"), {}},
        {"a text header of no elements, CR LF",
         text("ply\r\nformat ascii 1.0\r\ncomment empty\r\nend_header\r\n"),
         {}},
        {"no elements, and text after them",
         text("ply\nformat ascii 1.0\nend_header\n1 2\n"),
         {{"tail", Severity::warning, "4 bytes of text after the last record"}}},
        {"no elements, and blank lines after them",
         text("ply\nformat ascii 1.0\nend_header\n\n \n"),
         {}},
        {"end_header the file's last bytes",
         text("ply\nformat binary_big_endian 1.0\nelement vertex 0\nproperty float x\nend_header"),
         {{"end_header_unterminated", Severity::note,
           "end_header ends the file with no line end after it", 5}}},
        {"end_header last, and a record due",
         text("ply\r\nformat ascii 1.0\r\nelement vertex 1\r\nproperty float x\r\nend_header"),
         {{"end_header_unterminated", Severity::note, "end_header ends the file", 5},
          {"body_ends_early",
           Severity::error,
           "the text ends 1 line before the last record, in record 0 of element vertex",
           {},
           "vertex",
           0,
           {},
           6}}},
        {"an index list of uchar holding the vertex count",
         join({text(uchar_indices), vertices, Bytes{3, 0, 1, 2, 3, 2, 3, 0}}),
         {{"index_out_of_range",
           Severity::warning,
           "1 vertex index outside [0, 3)",
           {},
           "face",
           1,
           uchar_indices.size() + 36 + 4}}},
        {"an index list of ushort holding the vertex count",
         join(
             {text(ushort_indices), Bytes(36, 0), Bytes{3, 0, 0, 0, 1, 0, 2, 3, 0, 1, 0, 3, 0, 2}}),
         {{"index_out_of_range",
           Severity::warning,
           "1 vertex index outside [0, 3)",
           {},
           "face",
           1,
           ushort_indices.size() + 36 + 7}}},
        {"a face list named vertex_index",
         join({text(named_index), vertices, triangle, Bytes{3}, le32({2, 1, 5})}),
         {{"index_out_of_range",
           Severity::warning,
           "1 vertex index outside [0, 3)",
           {},
           "face",
           1,
           named_index.size() + 36 + 13}}},
        {"every face of the same negative count",
         join({text("ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty uchar v\n"
                    "element face 4\nproperty list char int vertex_indices\nend_header\n"),
               Bytes{7, 0xfe, 0xfe, 0xfe, 0xfe}}),
         {{"negative_count",
           Severity::warning,
           "4 negative list counts, read as no items",
           {},
           "face",
           0}}},
        {"every record of the same negative count, nothing inspected",
         join({text("ply\nformat binary_big_endian 1.0\nelement strip 3\n"
                    "property list int uchar s\nend_header\n"),
               Bytes(12, 0xff)}),
         {{"negative_count", Severity::warning, "3 negative list counts", {}, "strip", 0}}},
        {"LF lines, and a body line ending in a lone CR",
         text(text_header + "1 2\n3 4\r5 6\n"),
         {{"line_end",
           Severity::warning,
           "line 8 ends in a lone CR, not in LF",
           {},
           {},
           {},
           {},
           8}}},
        {"LF lines, and a body of CR LF lines",
         text(text_header + "1 2\r\n3 4\r\n5 6\r\n"),
         {{"line_end", Severity::warning, "line 7 ends in CR LF, not in LF", {}, {}, {}, {}, 7}}},
        {"CR LF lines, and a body line ending in LF",
         text(crlf_header + "1 2\r\n3 4\n5 6\r\n"),
         {{"line_end", Severity::warning, "line 8 ends in LF, not in CR LF", {}, {}, {}, {}, 8}}},
        {"lone CR lines, and a body line ending in LF",
         text(cr_header + "1 2\r3 4\n5 6\r"),
         {{"line_end",
           Severity::warning,
           "line 8 ends in LF, not in a lone CR",
           {},
           {},
           {},
           {},
           8}}},
        {"a value at fault on a line of another ending",
         text(text_header + "x 2\r\n3 4\n5 6\n"),
         {{"value",
           Severity::error,
           "line 7, element vertex, record 0, property x",
           {},
           "vertex",
           0,
           {},
           7},
          {"line_end", Severity::warning, "line 7 ends in CR LF", {}, {}, {}, {}, 7}}},
        {"the last line without its line end", text(text_header + "1 2\n3 4\n5 6"), {}},
        {"fixed records without a face count",
         text("ply\nformat binary_big_endian 1.0\ncomment\nelement vertex 1\nend_header\n"),
         {{"refused", Severity::error, "FACE NOT FOUND!"}}},
    };
}

// Runs each row through check with its default pieces of 64 bytes and compares the findings one by
// one with the row's list, by position. A change in the order of reporting fails here as surely as
// a wrong kind does.
TEST(FileCheck, EachProblemIsFoundWhereItIs) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const check::FileCheck result = check(c.file, c.strict);
        // Asserted rather than expected, because the loop below indexes both lists by the same
        // number. A mismatch ends the test at this row, and the rows after it are not run.
        ASSERT_EQ(result.findings.size(), c.found.size());
        for (std::size_t i = 0; i < c.found.size(); ++i) {
            SCOPED_TRACE(result.findings[i].message);
            const Finding& finding = result.findings[i];
            const Expected& expected = c.found[i];
            EXPECT_EQ(finding.kind, expected.kind);
            EXPECT_EQ(finding.severity, expected.severity);
            // Looks for the row's words anywhere in the message, so that a row can quote just the
            // part that matters to it. The tests further down compare whole messages.
            EXPECT_NE(finding.message.find(expected.says), std::string::npos);
            EXPECT_EQ(finding.header_line, expected.header_line);
            if (expected.element) {
                EXPECT_EQ(finding.element, expected.element);
                EXPECT_EQ(finding.record, expected.record);
            }
            if (expected.offset) {
                EXPECT_EQ(finding.offset, expected.offset);
            }
            if (expected.line) {
                EXPECT_EQ(finding.line, expected.line);
            }
        }
    }
}

// An index equal to the vertex count is the first outside them, whatever
// its type, the length of its face and its place there: the scalar loops
// take the types of 1 and 2 bytes and what the vector loops leave of a
// piece (the last indices of its last faces), the vector loops the rest.
// Each face's indices run through the vertices, the last of them among them.
TEST(FileCheck, AnIndexEqualToTheVertexCountIsOutsideWhereverItLies) {
    // The header text below spells out 5 vertices and 7 faces, the expected message ends its range
    // at 5, and the five vertex bytes are written out as well. These two constants have to change
    // together with them.
    constexpr std::uint64_t vertex_count = 5;
    constexpr std::int64_t faces = 7;
    // Each name goes into the header and its size decides how many bytes an index is written in,
    // so the pairs must agree with the PLY types. The one value outside the vertices, 5, fits even
    // the one-byte signed type, so no index changes its value by being narrowed.
    const std::pair<const char*, std::size_t> types[] = {
        {"char", 1}, {"uchar", 1}, {"short", 2}, {"ushort", 2}, {"int", 4}, {"uint", 4},
    };
    for (const ByteOrder order : {ByteOrder::little, ByteOrder::big}) {
        const bool big = order == ByteOrder::big;
        for (const auto& [type, size] : types) {
            const std::string header =
                std::string("ply\nformat binary_") + (big ? "big" : "little") +
                "_endian 1.0\nelement vertex 5\nproperty uchar v\nelement face 7\n"
                "property list uchar " +
                type + " vertex_indices\nend_header\n";
            // Writes the low bytes of the value in the file's order. In 4 bytes, big-endian shifts
            // by 24, 16, 8 and 0, so 5 becomes 0 0 0 5; little-endian goes the other way and gives
            // 5 0 0 0. The capture size = size makes a plain variable of the structured binding,
            // for compilers that do not let a lambda capture the binding itself.
            const auto put = [&, size = size](Bytes& bytes, std::uint64_t value) {
                for (std::size_t i = 0; i < size; ++i) {
                    const std::size_t shift = 8 * (big ? size - 1 - i : i);
                    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
                }
            };
            // Lengths 1 to 16 with each place in the face make 136 pairs. Over three faces, six
            // types and two byte orders that is 4,896 files, each checked with three piece sizes.
            // One more length or type adds noticeably to the running time.
            for (std::uint64_t length = 1; length <= 16; ++length) {
                // The first face, one in the middle and the last: the last is where the end of a
                // piece falls to the scalar loops.
                for (const std::int64_t at_face : {std::int64_t{0}, std::int64_t{3}, faces - 1}) {
                    for (std::uint64_t at_index = 0; at_index < length; ++at_index) {
                        // The five vertices are one byte each, so the faces begin 5 bytes after
                        // the header and their indices have no particular alignment.
                        Bytes file = join({text(header), Bytes{0, 1, 2, 3, 4}});
                        for (std::int64_t f = 0; f < faces; ++f) {
                            file.push_back(static_cast<std::uint8_t>(length));
                            for (std::uint64_t i = 0; i < length; ++i) {
                                // Face f counts upward from f and wraps at the vertex count: face
                                // 3 with four indices holds 3, 4, 0, 1. These stay within 0 to 4,
                                // so the index put in at the chosen place is the single one
                                // outside, and the check must report exactly one.
                                put(file, f == at_face && i == at_index
                                              ? vertex_count
                                              : (static_cast<std::uint64_t>(f) + i) % vertex_count);
                            }
                        }
                        // The start of the record that holds the index, not of the index itself.
                        // For int faces of three indices, face 3 begins 5 + 3 * (1 + 12) = 44
                        // bytes after the header.
                        const std::uint64_t record_at =
                            header.size() + 5 +
                            static_cast<std::uint64_t>(at_face) * (1 + length * size);
                        // Neither the message nor the offset depends on at_index: moving the bad
                        // index within its face must leave both as they are.
                        const std::string says =
                            "element face: 1 vertex index outside [0, 5); the first in record " +
                            std::to_string(at_face) + ", at byte " + std::to_string(record_at);
                        // Three ways through the same file. Pieces of 64 bytes are shorter than
                        // the longest face, which takes 1 + 16 * 4 = 65 bytes; a piece of 1 MiB is
                        // larger than any file made here; 0 leaves the records to the walk.
                        for (const std::size_t piece :
                             {std::size_t{64}, std::size_t{1} << 20, std::size_t{0}}) {
                            SCOPED_TRACE(std::string(type) + (big ? ", big" : ", little") +
                                         ", faces of " + std::to_string(length) + ", face " +
                                         std::to_string(at_face) + ", index " +
                                         std::to_string(at_index) + ", pieces of " +
                                         std::to_string(piece));
                            const check::FileCheck result = check(file, false, piece);
                            // Expected rather than asserted, and the list is tested before it is
                            // indexed, so that one failing combination is reported and the others
                            // still run.
                            EXPECT_EQ(result.findings.size(), 1u);
                            if (!result.findings.empty()) {
                                EXPECT_EQ(result.findings[0].message, says);
                                EXPECT_EQ(result.findings[0].offset, record_at);
                            }
                        }
                    }
                }
            }
        }
    }
}

// The bytes after the last record are said to seem an extra line end after
// end_header only when the body begins with a line end and is longer by
// just its bytes; whole messages compared.
TEST(FileCheck, AnExtraLineEndIsSuspectedOnlyWhenTheBodyIsLongerByJustThat) {
    // Two records of one byte each, so a body of n bytes has a tail of n - 2. The cases below are
    // built on that difference.
    const std::string lf_header =
        "ply\nformat binary_little_endian 1.0\nelement vertex 2\nproperty uchar v\nend_header\n";
    std::string crlf_header = lf_header;
    // Moves on by 2, past the CR LF just written, so that its LF is not found and replaced again.
    for (std::size_t at = 0; (at = crlf_header.find('\n', at)) != std::string::npos; at += 2) {
        crlf_header.replace(at, 1, "\r\n");
    }
    const std::string remark = ": end_header seems to be followed by an extra line end";
    struct Case {
        const char* name;
        Bytes file;
        std::string message;
    };
    // The line end at the start of the body must be as long as the surplus. LF 7 8 is one byte
    // over and begins with a one-byte line end, so the remark is due. LF 7 8 9 is two over, and CR
    // LF 7 is one over though CR LF has two bytes: there the bytes may well be data, and the
    // message stays plain. The last case has the right surplus but its line end stands at the
    // wrong end of the body.
    const Case cases[] = {
        {"an LF, then the records", join({text(lf_header), Bytes{'\n', 7, 8}}),
         "1 byte after the last record" + remark},
        {"a CR LF, then the records", join({text(crlf_header), Bytes{'\r', '\n', 7, 8}}),
         "2 bytes after the last record" + remark},
        {"a lone CR, then the records", join({text(lf_header), Bytes{'\r', 7, 8}}),
         "1 byte after the last record" + remark},
        {"records beginning with an LF, and two bytes more",
         join({text(lf_header), Bytes{'\n', 7, 8, 9}}), "2 bytes after the last record"},
        {"records beginning with a CR LF, and one byte more",
         join({text(lf_header), Bytes{'\r', '\n', 7}}), "1 byte after the last record"},
        {"records beginning with a CR LF, and three bytes more",
         join({text(crlf_header), Bytes{'\r', '\n', 7, 8, 9}}), "3 bytes after the last record"},
        {"a byte more, the records beginning with none", join({text(lf_header), Bytes{7, 8, '\n'}}),
         "1 byte after the last record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Once with the first pass in pieces and once by the walk alone, which must word the
        // message the same.
        for (const std::size_t piece : {std::size_t{64}, std::size_t{0}}) {
            const check::FileCheck result = check(c.file, false, piece);
            ASSERT_EQ(result.findings.size(), 1u);
            EXPECT_EQ(result.findings[0].kind, "tail");
            EXPECT_EQ(result.findings[0].message, c.message);
        }
    }
}

// Text that ends inside a record names that record, counted in its
// element, and the line the text ends on; text that ends between records
// names the next. Whole messages compared.
TEST(FileCheck, TextEndingInsideARecordNamesItsRecordAndLine) {
    const std::string header =
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty uchar c\n"
        "element face 2\nproperty list uchar int vertex_indices\nend_header\n";
    std::string crlf_header = header;
    for (std::size_t at = 0; (at = crlf_header.find('\n', at)) != std::string::npos; at += 2) {
        crlf_header.replace(at, 1, "\r\n");
    }
    struct Case {
        const char* name;
        std::string file;
        std::string element;
        std::int64_t record;
        std::uint64_t line;
        std::string message;
        // How many findings come before the one about the early end. It is 1 where a bad value or
        // a blank line precedes the cut, since reading goes on after either.
        std::size_t faults = 0;  // values at fault before
    };
    const Case cases[] = {
        {"inside the first record", header + "1", "vertex", 0, 9,
         "the text ends 5 lines before the last record, in record 0 of element vertex"},
        {"inside the second record", header + "1 2\n3", "vertex", 1, 10,
         "the text ends 4 lines before the last record, in record 1 of element vertex"},
        {"inside the last vertex, blanks after its value", header + "1 2\n3 4\n5  ", "vertex", 2,
         11, "the text ends 3 lines before the last record, in record 2 of element vertex"},
        {"between the elements", header + "1 2\n3 4\n5 6\n", "face", 0, 12,
         "the text ends 2 lines before the last record, in record 0 of element face"},
        {"inside a face's list", header + "1 2\n3 4\n5 6\n3 0", "face", 0, 12,
         "the text ends 2 lines before the last record, in record 0 of element face"},
        {"inside the last face", header + "1 2\n3 4\n5 6\n3 0 1 2\n3 0 1", "face", 1, 13,
         "the text ends 1 line before the last record, in record 1 of element face"},
        {"CR LF lines, inside the second record", crlf_header + "1 2\r\n3", "vertex", 1, 10,
         "the text ends 4 lines before the last record, in record 1 of element vertex"},
        {"after a value at fault", header + "x 2\n3", "vertex", 1, 10,
         "the text ends 4 lines before the last record, in record 1 of element vertex", 1},
        {"after a blank line", header + "1 2\n\n3", "vertex", 1, 11,
         "the text ends 4 lines before the last record, in record 1 of element vertex", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const check::FileCheck result = check(text(c.file));
        ASSERT_EQ(result.findings.size(), c.faults + 1);
        // The early end is the last thing a reader can meet in the body, so its finding comes
        // after those for the faults before it.
        const Finding& end = result.findings.back();
        EXPECT_EQ(end.kind, "body_ends_early");
        EXPECT_EQ(end.message, c.message);
        EXPECT_EQ(end.element, c.element);
        EXPECT_EQ(end.record, c.record);
        EXPECT_EQ(end.line, c.line);
    }
}

// Blank lines after the last record of a text body (spaces, tabs, line ends
// of any kind) are no tail; anything else after it is, counted from the end
// of the last record's line.
TEST(FileCheck, BlankLinesAfterTheLastTextRecordAreNoTail) {
    // Both declared records are here, complete with their line ends, so whatever a case appends
    // lies wholly after the last record.
    const std::string file =
        "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nend_header\n1\n2\n";
    struct Case {
        const char* after;
        std::uint64_t tail;
    };
    // Once something other than blanks turns up, the blank lines before it count as well: two LFs
    // and a 3 make 3 bytes, and an LF, "# end" and another LF make 7. The byte 0x01 is no blank,
    // so the last case counts its tab and first LF too, 4 in all.
    const Case cases[] = {
        {"", 0},         {"\n", 0},  {"\n\n\n", 0}, {"  \t\n", 0},    {"\r\n\r\n", 0},   {"\r", 0},
        {" \t \n\t", 0}, {"3\n", 2}, {"\n\n3", 3},  {"\n# end\n", 7}, {"\t\n\x01\n", 4},
    };
    for (const Case& c : cases) {
        // Prints the text as an escaped literal, so that tabs and line ends can be told apart in a
        // failure's trace.
        SCOPED_TRACE(::testing::PrintToString(std::string(c.after)));
        const check::FileCheck result = check(text(file + c.after));
        EXPECT_EQ(result.tail_bytes, c.tail);
        if (c.tail == 0) {
            // The message after << is evaluated only if the expectation fails, and then the list
            // holds at least one finding. On success the empty list is never indexed.
            EXPECT_TRUE(result.findings.empty()) << result.findings[0].message;
            continue;
        }
        ASSERT_EQ(result.findings.size(), 1u);
        EXPECT_EQ(result.findings[0].kind, "tail");
        EXPECT_EQ(result.findings[0].message,
                  std::to_string(c.tail) + " bytes of text after the last record");
        // The tail starts right after the last record's line, even where blank lines stand between
        // it and the first byte that is not blank.
        EXPECT_EQ(result.findings[0].offset, file.size());
    }
}

// Element counts that many readers refuse, though the conversion reads them
// as it always has: warned of with the word as written; plain decimal
// digits up to 2^53 are not.
TEST(FileCheck, CountsManyReadersRejectAreWarnedOf) {
    struct Case {
        std::string count;
        std::string why;  // empty: no warning
    };
    // The limit is tried on both sides: 9007199254740992 is 2^53 and passes, one more is warned
    // of. 18446744073709551617 is 2^64 + 1, which would wrap round to 1 in 64 bits and look
    // harmless if it were judged after such a conversion. Leading zeros, as in 007, are still
    // plain digits.
    const Case cases[] = {
        {"12abc", "not plain decimal digits"},
        {"0x10", "not plain decimal digits"},
        {"&H10", "not plain decimal digits"},
        {"&O17", "not plain decimal digits"},
        {"2.5", "not plain decimal digits"},
        {"-1", "not plain decimal digits"},
        {"+3", "not plain decimal digits"},
        {"1e3", "not plain decimal digits"},
        {"9007199254740993", "more than 2^53"},
        {"18446744073709551617", "more than 2^53"},
        {std::string(40, '9'), "more than 2^53"},
        {"12", ""},
        {"0", ""},
        {"007", ""},
        {"9007199254740992", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const check::FileCheck result =
            check(text("ply\nformat binary_little_endian 1.0\ncomment x\nelement e " + c.count +
                       "\nproperty uchar a\nend_header\n"));
        // Pointers into result.findings, good for as long as result lives and its list is left
        // alone.
        std::vector<const Finding*> header_lines;
        for (const Finding& finding : result.findings) {
            if (finding.kind == "header_line") {
                header_lines.push_back(&finding);
            }
        }
        if (c.why.empty()) {
            EXPECT_TRUE(header_lines.empty()) << header_lines.front()->message;
            continue;
        }
        ASSERT_EQ(header_lines.size(), 1u);
        EXPECT_EQ(header_lines[0]->severity, Severity::warning);
        EXPECT_EQ(header_lines[0]->header_line, 4u);
        // A word longer than 32 characters is shown by its first 32 and three dots: the forty
        // nines appear as thirty-two nines and "...". The other counts in the table are shorter
        // and are quoted whole.
        const std::string shown = c.count.size() > 32 ? c.count.substr(0, 32) + "..." : c.count;
        EXPECT_EQ(header_lines[0]->message,
                  "an element count many readers reject (\"" + shown + "\": " + c.why + ")");
    }
}

// A stream that never ends is refused as soon as it cannot be a header:
// its first byte, or a line from a pipe longer than any header line.
TEST(FileCheck, AnEndlessStreamIsRefusedAtOnce) {
    struct Case {
        const char* name;
        std::string head;
        std::string says;
        std::uint64_t line;
        std::uint64_t most_read;
    };
    // The most that may be read is set by what is needed for the refusal. A wrong first line has
    // to be seen within 1 MiB. The endless comment can be refused only after 1,048,576 bytes of
    // it, so that case is given 2 MiB, which leaves room for the lines before it and for reading
    // ahead.
    const Case cases[] = {
        {"zero bytes from the first", "", "Header does not have 'ply' as 1st line", 1,
         std::size_t{1} << 20},
        {"a line that never ends after the format line", "ply\nformat ascii 1.0\ncomment ",
         "A line longer than 1,048,576 bytes, the most a header line read from a pipe or device "
         "may hold",
         3, std::size_t{2} << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndlessInput in(c.head);
        // Uses the check's default options, so the limits hold for the buffer sizes a caller gets
        // without asking. A check that kept looking for a line end would not return from here.
        const check::FileCheck result = check::check_file(in);
        EXPECT_FALSE(result.header_accepted);
        ASSERT_EQ(result.findings.size(), 1u);
        EXPECT_EQ(result.findings[0].kind, "refused");
        EXPECT_EQ(result.findings[0].message, c.says);
        EXPECT_EQ(result.findings[0].header_line, c.line);
        // Ties the refusal to the amount read, since the right message alone would not show that
        // the check stopped early.
        EXPECT_LE(in.given(), c.most_read);
    }
}

TEST(FileCheck, TheFirstTwentyProblemsAreKeptAndTheRestCounted) {
    std::string file = "ply\nformat ascii 1.0\nelement vertex 30\nproperty uchar c\nend_header\n";
    for (int i = 0; i < 30; ++i) {
        file += "300\n";
    }
    const check::FileCheck result = check(text(file));
    EXPECT_EQ(result.findings.size(), 20u);
    EXPECT_EQ(result.finding_count, 30u);
    EXPECT_EQ(result.errors, 30u);
    EXPECT_EQ(result.findings.back().line, 25u);
}

// Whether a conversion refuses the file, finds it cut short, or finds
// bytes after its last record or negative counts: what the checker must
// say too.
void expect_agreement(const Bytes& file) {
    MemoryInput in(file);
    MemoryOutput out;
    // Runs the conversion with a default request and keeps just its report; the output is thrown
    // away. The check then reads the same bytes from an input of its own.
    const stream::StreamReport converted = stream::StreamConversion(in, out, {}).run();
    const check::FileCheck checked = check(file);
    // Searches the findings that were kept, not the full count. A file compared here should
    // therefore show the kinds asked about below among its first twenty problems.
    const auto found = [&](const std::string& kind) {
        for (const Finding& finding : checked.findings) {
            if (finding.kind == kind) {
                return true;
            }
        }
        return false;
    };
    const bool refused = converted.result == stream::StreamResult::refused;
    // A refusal and an early end are what the checker calls errors. The conversion goes through
    // with a tail or a negative count, and those have to stay warnings for this line to hold.
    EXPECT_EQ(refused || converted.input_ended_early, checked.errors > 0);
    // The conversion's one refusal answers to two kinds here: "refused" for the file as a whole,
    // and "value" for text that cannot be read as its type.
    EXPECT_EQ(found("refused") || found("value"), refused);
    // The three comparisons from here on also demand that a refused file brings none of these
    // findings. A file with both a bad text value and a tail, say, would fail here, so such a
    // mixture belongs in a test of its own and not in the shared table.
    EXPECT_EQ(found("body_ends_early"), !refused && converted.input_ended_early);
    EXPECT_EQ(found("tail"), !refused && converted.tail_bytes > 0);
    EXPECT_EQ(found("negative_count"), !refused && converted.negative_list_count);
}

// The fuzz corpora, the table's files, and a mesh cut short by one byte after
// another: each with a name to trace it by.
void for_each_test_file(const std::function<void(const Bytes&)>& take) {
    // Counts the corpus files so that the check below can tell a nearly empty folder from a run
    // that passed. Without it, corpora that held no files would let the tests pass on much less
    // than they claim to cover.
    std::size_t files = 0;
    for (const char* corpus : {"conversion", "header_pass"}) {
        // PLYSWAP_SOURCE_DIR has to be defined by the build as a string literal. A folder that
        // does not exist makes directory_iterator throw, which fails the test.
        const std::filesystem::path folder =
            std::filesystem::path(PLYSWAP_SOURCE_DIR) / "fuzz" / "corpus" / corpus;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // The trace lasts to the end of this pass of the loop, so a failure inside take is
            // reported with the path of its file. The iterator promises no order, so take must not
            // depend on one.
            SCOPED_TRACE(entry.path().string());
            take(read_bytes(entry.path()));
            ++files;
        }
    }
    EXPECT_GT(files, 20u);
    // Takes the file of each row and leaves its strict flag and expected findings aside; the
    // callbacks compare two results with each other.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        take(c.file);
    }
    const Bytes mesh = encode_ply(sample_mesh(6, 5), ByteOrder::big);
    // Cuts off 1, 4, 7 and so on up to 58 bytes, twenty files in all, so that the end falls at
    // varied places within the last records.
    for (std::size_t cut = 1; cut < 60; cut += 3) {
        SCOPED_TRACE("cut by " + std::to_string(cut));
        take(Bytes(mesh.begin(), mesh.end() - static_cast<std::ptrdiff_t>(cut)));
    }
    SCOPED_TRACE("a quad among triangles");
    // Seven triangles, one quad, then three triangles: a record of another length with uniform
    // ones on both sides, so that the reading has to change its way in the middle of an element
    // and still place what follows.
    take(encode_ply(sample_mesh_with_faces(8, {3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 3}),
                    ByteOrder::little));
}

TEST(FileCheck, AgreesWithTheConversionOnTheTestFilesAndTheFuzzCorpora) {
    for_each_test_file(expect_agreement);
}

// Two checks of one file found the same, each finding in its place.
void expect_same_findings(const check::FileCheck& got, const check::FileCheck& want) {
    // These totals include problems beyond the twenty kept, which the comparison of the lists
    // below cannot see.
    EXPECT_EQ(got.finding_count, want.finding_count);
    EXPECT_EQ(got.errors, want.errors);
    EXPECT_EQ(got.warnings, want.warnings);
    EXPECT_EQ(got.tail_bytes, want.tail_bytes);
    // Guards the indexing below. It returns from this function alone, so a caller in a loop goes
    // on to its next file.
    ASSERT_EQ(got.findings.size(), want.findings.size());
    for (std::size_t i = 0; i < want.findings.size(); ++i) {
        const Finding& a = got.findings[i];
        const Finding& b = want.findings[i];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.message, b.message);
        EXPECT_EQ(a.severity, b.severity);
        EXPECT_EQ(a.element, b.element);
        EXPECT_EQ(a.record, b.record);
        EXPECT_EQ(a.line, b.line);
        EXPECT_EQ(a.offset, b.offset);
    }
}

// The parallel first pass only decides where the walk starts: every finding,
// with its place and its count, is what the walk alone finds.
TEST(FileCheck, TheFirstPassChangesNoFinding) {
    for_each_test_file([](const Bytes& file) {
        // The first call reads in pieces of 64 bytes and the second passes 0, which leaves out the
        // first pass; nothing else differs. A difference in the results therefore comes from where
        // the walk was told to start or from what the first pass carried over to it.
        const check::FileCheck fast = check(file);
        const check::FileCheck walked = check(file, false, 0);
        EXPECT_EQ(fast.body_bytes, walked.body_bytes);
        expect_same_findings(fast, walked);
    });
}

// A text body checked on helpers, in batches of a few lines, finds what the
// check on one thread finds, each finding in its place.
void expect_same_findings_with_helpers(const Bytes& file) {
    // One set of options with the number of helpers as the sole variable, so that a difference can
    // come from nothing but the sharing out of work. The batches of 256 bytes make even small
    // files span several, with findings on both sides of a boundary.
    const auto checked = [&](std::size_t helpers) {
        MemoryInput in(file, {.piece = 5});
        check::CheckOptions options;
        options.buffer_bytes = 4096;
        options.text.helpers = helpers;
        options.text.batch_bytes = 256;
        return check::check_file(in, options);
    };
    // The result without helpers is the standard and is worked out once; the runs with 2, 3 and 8
    // helpers are each held against it.
    const check::FileCheck alone = checked(0);
    for (const std::size_t helpers : {2, 3, 8}) {
        SCOPED_TRACE("helpers " + std::to_string(helpers));
        const check::FileCheck shared = checked(helpers);
        expect_same_findings(shared, alone);
    }
}

TEST(FileCheck, HelpersFindWhatOneThreadFindsInText) {
    // Every test file, and each binary one as text too.
    for_each_test_file([](const Bytes& file) {
        // The file goes through as it stands first, binary ones included: asking for helpers must
        // not change what is found in a body that is not text.
        expect_same_findings_with_helpers(file);
        MemoryInput in(file);
        MemoryOutput out;
        stream::StreamRequest to_text;
        to_text.to = ply::Encoding::ascii;
        // A file the conversion refuses has no complete text to check, so it is passed over here.
        // It has already been checked in its own form above.
        if (stream::StreamConversion(in, out, to_text).run().result ==
            stream::StreamResult::converted) {
            SCOPED_TRACE("as text");
            expect_same_findings_with_helpers(out.bytes());
        }
    });
    // A longer mesh whose findings lie in many batches: values that are no
    // numbers or do not fit, indices outside the vertices, a negative count,
    // lines ending otherwise, a blank line, a tail.
    const Bytes binary = encode_ply(sample_mesh(120, 200), ByteOrder::little);
    MemoryInput in(binary);
    MemoryOutput out;
    stream::StreamRequest to_text;
    to_text.to = ply::Encoding::ascii;
    ASSERT_EQ(stream::StreamConversion(in, out, to_text).run().result,
              stream::StreamResult::converted);
    const std::string mesh(out.bytes().begin(), out.bytes().end());
    // "end_header" and its LF are 11 bytes, so this is the offset of the first record's line.
    const std::size_t body = mesh.find("end_header\n") + 11;
    // The text with `what` put at the start of line `n` of the body.
    const auto with = [&](std::initializer_list<std::pair<std::size_t, std::string>> edits) {
        std::string text = mesh;
        std::vector<std::pair<std::size_t, std::string>> sorted(edits);
        std::sort(sorted.rbegin(), sorted.rend());
        for (const auto& [n, what] : sorted) {
            std::size_t at = body;
            // Finds the start of line n, counted from 0, by stepping over n line ends. The number
            // must lie within the body: past the last LF, find gives npos, and adding 1 turns that
            // into 0, the start of the header.
            for (std::size_t i = 0; i < n; ++i) {
                at = text.find('\n', at) + 1;
            }
            text.insert(at, what);
        }
        return bytes_of(text);
    };
    struct Case {
        const char* name;
        Bytes file;
    };
    // An edit ending in a line end adds a whole line to the body, so the records after it move
    // down by one and the body has a line more than the header declares. An edit without one, such
    // as "x " or "nan ", changes the line it is put in front of. With 120 vertices, the index 120
    // is the first outside them. The edits lie far apart compared with batches of 256 bytes, so
    // that findings from different batches have to be put in order and their lines and records
    // counted on from the batches before.
    const Case cases[] = {
        {"sound", bytes_of(mesh)},
        {"coordinates that are no numbers", with({{3, "nan "}, {70, "inf "}, {71, "-inf "}})},
        {"indices outside the vertices", with({{130, "3 500 1 2\n"}, {250, "3 0 1 120\n"}})},
        {"a negative count", with({{200, "-1\n"}})},
        {"faults in several batches", with({{5, "x "}, {60, "1 "}, {140, "3 0 1\n"}, {300, "z"}})},
        {"findings after faults",
         with({{10, "x "}, {50, "nan "}, {125, "3 1 2\n"}, {130, "3 500 1 2\n"}, {210, "-1\n"}})},
        {"a blank line", with({{90, "\n"}})},
        {"a line ending in CR LF", with({{40, "\r"}})},
        {"a tail", concat_bytes(bytes_of(mesh), bytes_of("after\n"))},
        {"cut inside a record", bytes_of(mesh.substr(0, mesh.size() - 4))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_same_findings_with_helpers(c.file);
    }
}

}  // namespace
}  // namespace plyswap::testing
