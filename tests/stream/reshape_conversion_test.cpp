// Reshaped conversions in memory: properties and elements dropped, kept,
// renamed and cast, from and into every encoding, each output byte for byte
// against files written from the format alone; values that a new type
// cannot hold refused with their place; rounding counted; floats written
// as text that doubles read back exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "support/declared_ply.h"
#include "support/memory_streams.h"

namespace plyswap::stream {
namespace {

using ply::Encoding;
using testing::ByteOrder;
using testing::Bytes;
using testing::PlyElement;
using testing::PlyFile;
using testing::PlyProperty;
using testing::Streamed;

std::string text_of(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}
Bytes bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// Runs one conversion in memory with the given options. Without `to` the input's encoding is kept,
// which several tests below rely on.
Streamed reshape(const Bytes& input, ply::ReshapeRequest reshape, std::optional<Encoding> to,
                 bool plain = false, bool float_as_double = false) {
    StreamRequest request;
    request.to = to;
    request.reshape = std::move(reshape);
    request.plain_header = plain;
    request.float_as_double = float_as_double;
    return testing::stream_in_memory(input, request);
}

// A splat-like point cloud and a mesh: floats of every kind of name, a
// list, an element of two scalars.
PlyFile sample_file() {
    // One counter is handed on from element to element as the values are made, so the calls must
    // stay in this order for the file to stay the same.
    std::uint64_t next = 1;
    PlyFile file;
    file.elements.push_back(testing::make_element("vertex",
                                                  {{"float", "x"},
                                                   {"float", "y"},
                                                   {"float", "z"},
                                                   {"float", "nx"},
                                                   {"float", "ny"},
                                                   {"float", "nz"},
                                                   {"float", "f_rest_0"},
                                                   {"float", "f_rest_1"},
                                                   {"uchar", "red"},
                                                   {"double", "confidence"}},
                                                  5, {}, next));
    file.elements.push_back(testing::make_element(
        "face", {{"int", "vertex_indices", "uchar"}, {"ushort", "flags"}}, 3, {3, 4, 1}, next));
    file.elements.push_back(
        testing::make_element("edge", {{"int", "vertex1"}, {"int", "vertex2"}}, 2, {}, next));
    return file;
}

// The file with the properties `drop` names left out (element.property), and
// elements whose every property goes, or that `drop` names whole.
PlyFile without(PlyFile file, const std::vector<std::string>& drop) {
    // Builds the expected file by plain editing of the declaration, apart from the code under
    // test. Names are compared exactly, with no globs, so callers must spell out each property
    // that a pattern would match.
    std::vector<PlyElement> kept;
    for (PlyElement& element : file.elements) {
        if (std::find(drop.begin(), drop.end(), element.name) != drop.end()) {
            continue;
        }
        // A copy, because its records are emptied and refilled below while the values are still
        // read from `element`.
        PlyElement reduced = element;
        reduced.properties.clear();
        // The positions kept in the original records. Once a property is left out, positions in
        // the reduced element no longer match the values: with vertex.y gone, red is property 1
        // but its value is still at 2.
        std::vector<std::size_t> keep;
        for (std::size_t p = 0; p < element.properties.size(); ++p) {
            if (std::find(drop.begin(), drop.end(),
                          element.name + "." + element.properties[p].name) == drop.end()) {
                keep.push_back(p);
                reduced.properties.push_back(element.properties[p]);
            }
        }
        // An element with no property left goes altogether, its line in the header and its
        // records, as if it had been named whole.
        if (reduced.properties.empty()) {
            continue;
        }
        for (std::size_t r = 0; r < element.records.size(); ++r) {
            reduced.records[r].clear();
            for (const std::size_t p : keep) {
                reduced.records[r].push_back(element.records[r][p]);
            }
        }
        kept.push_back(reduced);
    }
    file.elements = kept;
    return file;
}

TEST(ReshapeConversion, DroppedAndKeptPartsInEveryEncodingByteForByte) {
    const PlyFile file = sample_file();
    // `keep` and `drop` are what the request is given, patterns included; `gone` is the same
    // choice written out for without(). So "vertex.n?" stands against nx, ny and nz, and keeping
    // "vertex.[xyz]" and "face" against the seven other vertex properties and the whole edge
    // element.
    struct Case {
        const char* name;
        std::vector<std::string> keep;
        std::vector<std::string> drop;
        std::vector<std::string> gone;  // what the expected file leaves out
    };
    const std::vector<Case> cases = {
        {"splat coefficients and normals",
         {},
         {"vertex.f_rest_*", "vertex.n?"},
         {"vertex.f_rest_0", "vertex.f_rest_1", "vertex.nx", "vertex.ny", "vertex.nz"}},
        {"a list dropped", {}, {"face.vertex_indices"}, {"face.vertex_indices"}},
        {"coordinates and faces kept",
         {"vertex.[xyz]", "face"},
         {},
         {"vertex.nx", "vertex.ny", "vertex.nz", "vertex.f_rest_0", "vertex.f_rest_1", "vertex.red",
          "vertex.confidence", "edge"}},
        {"an element dropped", {}, {"edge"}, {"edge"}},
        {"the last property of each",
         {},
         {"vertex.confidence", "face.flags", "edge.vertex2"},
         {"vertex.confidence", "face.flags", "edge.vertex2"}},
    };
    // Five cases in four pairs of byte orders. With equal orders the values need no turning, but
    // the records must still be closed up around what was dropped. After a dropped list, where the
    // next value lies depends on that record's own count.
    for (const Case& c : cases) {
        for (const ByteOrder from : {ByteOrder::big, ByteOrder::little}) {
            for (const ByteOrder to : {ByteOrder::big, ByteOrder::little}) {
                SCOPED_TRACE(std::string(c.name) +
                             (from == ByteOrder::big ? ", from big" : ", from little") +
                             (to == ByteOrder::big ? " to big" : " to little"));
                ply::ReshapeRequest request;
                request.keep = c.keep;
                request.drop = c.drop;
                const Streamed out = reshape(testing::encode_declared(file, from), request,
                                             to == ByteOrder::big ? Encoding::binary_big_endian
                                                                  : Encoding::binary_little_endian);
                ASSERT_EQ(out.report.result, StreamResult::converted) << out.report.refusal.size();
                EXPECT_TRUE(out.output == testing::encode_declared(without(file, c.gone), to))
                    << text_of(out.output).substr(0, 400);
            }
        }
    }
}

TEST(ReshapeConversion, TextInAndOutAgreesWithBinary) {
    // Text carries no NaN payload: values of plain numbers only.
    PlyFile file;
    PlyElement vertex{"vertex", "3", {{"float", "x"}, {"float", "y"}, {"uchar", "red"}}, {}};
    // y has its values dropped below, so only x and red reach the text: 1.5 7, then 0 255, then 10
    // 0.
    vertex.records = {{{0x3fc00000}, {0xc0200000}, {7}},  // 1.5 -2.5 7
                      {{0x00000000}, {0x3f800000}, {255}},
                      {{0x41200000}, {0x80000000}, {0}}};
    PlyElement face{"face", "2", {{"int", "vertex_indices", "uchar"}}, {}};
    face.records = {{testing::list_of({0, 1, 2})}, {testing::list_of({2, 1})}};
    file.elements = {vertex, face};
    ply::ReshapeRequest request;
    // A property from the middle of the record, so the values on both sides must end up next to
    // each other with a single space between.
    request.drop = {"vertex.y"};
    const Bytes binary = testing::encode_declared(file, ByteOrder::little);
    const Streamed as_text = reshape(binary, request, Encoding::ascii);
    ASSERT_EQ(as_text.report.result, StreamResult::converted);
    EXPECT_EQ(text_of(as_text.output),
              "ply\nformat ascii 1.0\ncomment made by the tests\nelement vertex 3\n"
              "property float x\nproperty uchar red\nelement face 2\n"
              "property list uchar int vertex_indices\nend_header\n"
              "1.5 7\n0 255\n10 0\n3 0 1 2\n2 2 1\n");
    // And from that text, reshaped again, into binary.
    ply::ReshapeRequest faces;
    // With the vertices dropped, their three lines must still be read past to find the first face.
    faces.drop = {"vertex"};
    const Streamed back = reshape(as_text.output, faces, Encoding::binary_big_endian);
    ASSERT_EQ(back.report.result, StreamResult::converted);
    // The second reshape starts from text that has already lost y. As the whole vertex element
    // goes, the result must equal the original file without it, in the other byte order.
    EXPECT_TRUE(back.output == testing::encode_declared(without(file, {"vertex"}), ByteOrder::big));
}

TEST(ReshapeConversion, CastsWriteTheNewTypesAndRefuseWhatTheyCannotHold) {
    const std::string header =
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty double x\nproperty int label\n"
        "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
    const std::string body = "0.1 -1\n1 300\n2.5 65535\n3 0 1 2\n";
    const Bytes input = bytes_of(header + body);
    {
        ply::ReshapeRequest request;
        // The first cast names a type and takes in every double, here vertex.x alone; the second
        // names one property and gives the types of its count and its items.
        request.casts = {{"double", "float"}, {"face.vertex_indices", "ushort:uint"}};
        const Streamed out = reshape(input, request, Encoding::binary_big_endian);
        ASSERT_EQ(out.report.result, StreamResult::converted);
        // 0.1 is no float: the nearest one. 1 and 2.5 are.
        EXPECT_EQ(out.report.rounded, 1u);
        // A list counts once although both its types change; label keeps its type and is not
        // counted.
        EXPECT_EQ(out.report.cast_properties, 2u);
        const std::string expected_header =
            "ply\nformat binary_big_endian 1.0\nelement vertex 3\nproperty float x\n"
            "property int label\nelement face 1\nproperty list ushort uint vertex_indices\n"
            "end_header\n";
        Bytes expected = bytes_of(expected_header);
        // Each vertex takes 8 bytes, a float and an int, with 300 as 00 00 01 2c. The face takes
        // 14: a count of 2 bytes, then three items of 4.
        for (const std::uint8_t b :
             {0x3d, 0xcc, 0xcc, 0xcd, 0xff, 0xff, 0xff, 0xff,                     // 0.1f, -1
              0x3f, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01, 0x2c,                     // 1, 300
              0x40, 0x20, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff,                     // 2.5, 65535
              0x00, 0x03, 0,    0,    0,    0,    0,    0,    0, 1, 0, 0, 0, 2})  // face
        {
            expected.push_back(b);
        }
        EXPECT_EQ(out.output, expected);
    }
    // `says` is looked for inside the message, so it may stop before the end of it, as the uchar
    // case does.
    struct Refused {
        const char* name;
        std::vector<std::pair<std::string, std::string>> casts;
        std::string says;
    };
    const std::vector<Refused> refused = {
        {"a negative into unsigned",
         {{"vertex.label", "uint"}},
         "line 9, element vertex, record 0, property label: -1 is out of range for uint (0 to "
         "4294967295)"},
        {"past a type's range",
         {{"vertex.label", "uchar"}},
         "line 9, element vertex, record 0, property label: -1 is out of range for uchar"},
        {"not a whole number",
         {{"vertex.x", "int"}},
         "line 9, element vertex, record 0, property x: 0.1 is not an integer (int)"},
        {"an item past its type",
         {{"face.vertex_indices", "char:char"}},
         "line 12, element face, record 0, property vertex_indices, item 2: 200 is out of range "
         "for char (-128 to 127)"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        ply::ReshapeRequest request;
        request.casts = c.casts;
        const Streamed out = reshape(bytes_of(header + "0.1 -1\n1 300\n2.5 65535\n3 0 1 200\n"),
                                     request, Encoding::binary_little_endian);
        EXPECT_EQ(out.report.result, StreamResult::refused);
        // Reading stops at the first value that does not fit. As a uchar, the labels -1, 300 and
        // 65535 would all fail, yet only the first is reported.
        ASSERT_EQ(out.report.refusal.size(), 1u);
        EXPECT_NE(out.report.refusal[0].find(c.says), std::string::npos) << out.report.refusal[0];
    }
    // In a binary input the place is the value's byte.
    ply::ReshapeRequest to_uchar;
    to_uchar.casts = {{"vertex.label", "uchar"}};
    // The same records in binary, made with an empty reshape, so label is still an int holding -1
    // and the refusal has to come from the cast.
    const Bytes binary = reshape(input, {}, Encoding::binary_little_endian).output;
    const Streamed from_binary = reshape(binary, to_uchar, Encoding::binary_little_endian);
    ASSERT_EQ(from_binary.report.refusal.size(), 1u);
    // The 11 is the length of "end_header" and its line end. The header comes to 155 bytes, and
    // label lies 8 bytes into the first record, after the double x, so the place is byte 163.
    const std::size_t body_start = text_of(binary).find("end_header\n") + 11;
    EXPECT_EQ(from_binary.report.refusal[0],
              "byte " + std::to_string(body_start + 8) +
                  ", element vertex, record 0, property label: -1 is out of range for uchar (0 to "
                  "255)");
}

TEST(ReshapeConversion, FloatsAsTextThatDoublesReadBackExactly) {
    // Floats whose shortest text, read as a double, is not the float.
    const std::vector<std::uint32_t> bits = {0x3dcccccd, 0x3f8ccccd, 0x4b800001, 0xc2f6e979,
                                             0x00000001, 0x7f7fffff, 0x3eaaaaab};
    PlyFile file;
    PlyElement vertex{"vertex", std::to_string(bits.size()), {{"float", "x"}}, {}};
    for (const std::uint32_t b : bits) {
        vertex.records.push_back({{b}});
    }
    file.elements = {vertex};
    const Bytes binary = testing::encode_declared(file, ByteOrder::little);
    // In the first round the text need only lead back to the same float: 0.1 is enough for
    // 0x3dcccccd. Read as a double, though, 0.1 is not that float's value, which is about
    // 0.100000001490116, so the second round needs more digits.
    for (const bool as_double : {false, true}) {
        SCOPED_TRACE(as_double ? "double" : "shortest");
        const Streamed text = reshape(binary, {}, Encoding::ascii, false, as_double);
        ASSERT_EQ(text.report.result, StreamResult::converted);
        // Skips the header. With one property to a record, each line that follows holds one value,
        // in the order of `bits`.
        std::istringstream lines(
            text_of(text.output).substr(text_of(text.output).find("end_header\n") + 11));
        for (const std::uint32_t b : bits) {
            std::string line;
            std::getline(lines, line);
            float value;
            // Copies the bit pattern into the float, so the value compared is the one that was put
            // in the file and owes nothing to parsing.
            std::memcpy(&value, &b, 4);
            if (as_double) {
                // Read as a double, the text is the float's value itself.
                EXPECT_EQ(std::strtod(line.c_str(), nullptr), static_cast<double>(value)) << line;
            } else {
                EXPECT_EQ(std::strtof(line.c_str(), nullptr), value) << line;
            }
        }
        // And back to binary: the same bits either way.
        const Streamed back = reshape(text.output, {}, Encoding::binary_little_endian);
        // The longer text must round to the same float as the shorter one, down to the smallest
        // (0x00000001) and largest (0x7f7fffff) finite magnitudes.
        EXPECT_EQ(back.output, binary);
    }
    // Without --to the encoding stays: text is rewritten as text, a binary
    // file (which holds no text) is copied as it is.
    const Streamed text = reshape(binary, {}, Encoding::ascii);
    // The input and output are both ASCII here, but copying the lines would leave the short
    // numbers in place; the values have to be read and written again.
    const Streamed rewritten = reshape(text.output, {}, std::nullopt, false, true);
    EXPECT_EQ(rewritten.report.to, Encoding::ascii);
    EXPECT_EQ(reshape(rewritten.output, {}, Encoding::binary_little_endian).output, binary);
    // Shows that the option took effect. The check before it would also pass for text copied
    // unchanged.
    EXPECT_NE(rewritten.output, text.output);
    // The same option on a binary file must change nothing, as there are no numbers in text to
    // lengthen.
    const Streamed kept = reshape(binary, {}, std::nullopt, false, true);
    EXPECT_EQ(kept.report.to, Encoding::binary_little_endian);
    EXPECT_EQ(kept.output, binary);
}

TEST(ReshapeConversion, RenamesAndAPlainHeaderWithTheRecordsAsTheyWere) {
    const PlyFile file = sample_file();
    ply::ReshapeRequest request;
    // The old name of a property is given with its element, the new one without. The second entry
    // renames an element.
    request.renames = {{"face.vertex_indices", "vertex_index"}, {"edge", "segment"}};
    for (const ByteOrder order : {ByteOrder::big, ByteOrder::little}) {
        SCOPED_TRACE(order == ByteOrder::big ? "big" : "little");
        const Bytes input = testing::encode_declared(file, order);
        // Without --to the records stay as they are, the header changes.
        const Streamed out = reshape(input, request, std::nullopt, true);
        ASSERT_EQ(out.report.result, StreamResult::converted);
        std::string header = testing::declared_header(file, order);
        // The expected header is the declared one with two names changed in place; 14 and 12 are
        // the lengths of the texts replaced. Each is found at its first occurrence, and
        // vertex_indices appears once in this file's header.
        header.replace(header.find("vertex_indices"), 14, "vertex_index");
        header.replace(header.find("element edge"), 12, "element segment");
        // The body comes straight from the declaration in the input's own byte order, so a single
        // byte changed in the records would fail the comparison.
        const Bytes body = testing::declared_body(file, order);
        EXPECT_TRUE(out.output == testing::concat_bytes(bytes_of(header), body));
        // One property and one element, each counted once however many records they have.
        EXPECT_EQ(out.report.renamed, 2u);
    }
}

}  // namespace
}  // namespace plyswap::stream
