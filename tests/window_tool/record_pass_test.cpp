// The record pass: byte reversal of every 4-byte value, faces of any index
// count, fractional and negative counts, short bodies and trailing bytes.
#include <gtest/gtest.h>

#include "window_tool/engine_harness.h"

namespace plyswap::testing {
namespace {

// A header without property lines, so only the counts decide.
std::string bare_header(const std::string& vertices, const std::string& faces) {
    return "ply\nformat binary_big_endian 1.0\ncomment\nelement vertex " + vertices +
           "\nelement face " + faces + "\nend_header\n";
}
const std::string converted_bare_prefix = "ply\nformat binary_little_endian 1.0\n";

// The output body: what follows the rewritten header.
Bytes body_of(const Bytes& output, std::size_t header_size) {
    return Bytes(output.begin() + static_cast<long>(header_size), output.end());
}

TEST(RecordPass, ReversesFourByteValuesAndKeepsSingleBytes) {
    EngineHarness engine;
    const Bytes body = {0x3F, 0x80, 0x00, 0x00, 1,    2,    3,    4,    5,    6,
                        7,    8,    9,    10,   11,   12,   0xAA, 0xBB, 0xCC,  // the colour bytes
                        2,    0x00, 0x00, 0x00, 0x07, 0x10, 0x20, 0x30, 0x40};
    const std::string header = bare_header("1", "1");
    engine.convert(concat_bytes(bytes_of(header), body));
    const Bytes expected = {0x00, 0x00, 0x80, 0x3F, 4,    3,    2,    1,    8,    7,
                            6,    5,    12,   11,   10,   9,    0xAA, 0xBB, 0xCC, 2,
                            0x07, 0x00, 0x00, 0x00, 0x40, 0x30, 0x20, 0x10};
    EXPECT_EQ(body_of(engine.output(), header.size() + 3), expected);
}

TEST(RecordPass, FacesOfZeroAndOfTheMostIndices) {
    // A count byte of 128 or more is where reading it as a signed number
    // would lose the face's indices; both paths must take it as 0 to 255.
    struct Case {
        const char* name;
        bool blocks;
        ByteOrder from;
        std::vector<int> index_counts;
        std::size_t body_bytes;  // one vertex of 19 bytes, then 1 + 4n per face
    };
    const std::vector<Case> cases = {
        {"blocks, little to big", true, ByteOrder::little, {0, 255}, 19 + 1 + 1021},
        {"byte path, little to big",
         false,
         ByteOrder::little,
         {0, 127, 128, 255},
         19 + 1 + 509 + 513 + 1021},
        {"byte path, big to little", false, ByteOrder::big, {128, 200, 255}, 19 + 513 + 801 + 1021},
        {"blocks, big to little", true, ByteOrder::big, {128, 200, 255}, 19 + 513 + 801 + 1021},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = sample_mesh_with_faces(1, c.index_counts);
        const ByteOrder to = c.from == ByteOrder::big ? ByteOrder::little : ByteOrder::big;
        ASSERT_EQ(encode_body(mesh, to).size(), c.body_bytes);
        EngineHarness engine;
        engine.options.block_transfers = c.blocks;
        const auto report = engine.convert(encode_ply(mesh, c.from));
        EXPECT_TRUE(report.rows.empty());
        EXPECT_EQ(engine.output(), encode_ply(mesh, to));
    }
}

TEST(RecordPass, CountsDecideHowManyRecordsAreCopied) {
    struct Case {
        const char* name;
        std::string vertices;
        std::string faces;
        std::size_t vertex_records;
        std::size_t face_records;
    };
    const Mesh mesh = sample_mesh(9, 3);
    const std::vector<Case> cases = {
        {"fractional vertex count", "8.7", "2", 8, 2},
        {"single rounding", "7.99999999", "1", 8, 1},
        {"negative vertex count reads faces first", "-3", "2", 0, 2},
        {"negative face count", "2", "-1", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh used;
        used.vertices.assign(mesh.vertices.begin(),
                             mesh.vertices.begin() + static_cast<long>(c.vertex_records));
        used.faces.assign(mesh.faces.begin(),
                          mesh.faces.begin() + static_cast<long>(c.face_records));
        // Trailing bytes after the counted records are neither read nor written.
        const Bytes input = concat_bytes(concat_bytes(bytes_of(bare_header(c.vertices, c.faces)),
                                                      encode_body(used, ByteOrder::big)),
                                         bytes_of("TRAILING BYTES"));
        EngineHarness engine;
        const auto report = engine.convert(input);
        EXPECT_TRUE(report.rows.empty());
        const std::string header = bare_header(c.vertices, c.faces);
        const Bytes expected = concat_bytes(bytes_of(converted_bare_prefix + header.substr(33)),
                                            encode_body(used, ByteOrder::little));
        EXPECT_EQ(engine.output(), expected);
    }
}

TEST(RecordPass, ShortBodyIsFilledWithZerosAndWarned) {
    // Two vertices and two faces declared; the body ends inside the second vertex.
    const Mesh mesh = sample_mesh(2, 0);
    Bytes body = encode_body(mesh, ByteOrder::big);
    body.resize(19 + 6);
    const std::string header = bare_header("2", "2");
    EngineHarness engine;
    const auto report = engine.convert(concat_bytes(bytes_of(header), body));
    EXPECT_EQ(rows_of(report),
              std::vector<std::string>{"WARNING: INPUT ENDS BEFORE THE LAST RECORD"});
    Bytes expected = encode_body(sample_mesh(1, 0), ByteOrder::little);
    // The second vertex: its first value whole, two bytes of its second, then zeros.
    const auto byte = [](std::uint32_t value, int from_top) {
        return static_cast<std::uint8_t>(value >> (24 - 8 * from_top));
    };
    const std::uint32_t first = mesh.vertices[1].values[0];
    const std::uint32_t second_value = mesh.vertices[1].values[1];
    const Bytes second_read = {
        byte(first, 3), byte(first, 2), byte(first, 1),        byte(first, 0),
        0x00,           0x00,           byte(second_value, 1), byte(second_value, 0)};
    // The rest of the second vertex is zeros, and so is each missing face
    // (one zero count byte).
    const Bytes zeros(19 - second_read.size() + 2, 0x00);
    expected = concat_bytes(concat_bytes(expected, second_read), zeros);
    EXPECT_EQ(body_of(engine.output(), header.size() + 3), expected);
}

TEST(RecordPass, CompleteBodyGivesNoWarning) {
    EngineHarness engine;
    const auto report = engine.convert(encode_ply(sample_mesh(2, 2), ByteOrder::big));
    EXPECT_TRUE(report.records_copied);
    EXPECT_TRUE(report.rows.empty());
    EXPECT_FALSE(engine.channels.is_open(12));
    EXPECT_FALSE(engine.channels.is_open(13));
}

}  // namespace
}  // namespace plyswap::testing
