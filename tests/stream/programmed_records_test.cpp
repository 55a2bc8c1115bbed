// Binary records reshaped into binary, which go by each element's record
// program, against the same records reshaped into text (by the walk over
// values) and that text converted into the same byte order: both ways of
// every byte order, with buffers so small that records lie across them and
// one list is longer than a buffer. A value its new type cannot hold in the
// middle of the body is refused where it lies, and a body cut inside a
// record ends the records before it.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "support/declared_ply.h"
#include "support/memory_streams.h"

namespace plyswap::stream {
namespace {

using ply::Encoding;
using testing::ByteOrder;
using testing::Bytes;
using testing::PlyElement;
using testing::PlyFile;
using testing::PlyValue;

std::uint64_t bits_of(double value) {
    return std::bit_cast<std::uint64_t>(value);
}
std::uint64_t bits_of(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// A mesh with values every cast below can take: doubles that floats hold
// only rounded (and some they hold), floats, small integers, lists of
// several lengths, one of them longer than the buffers, negative counts
// left out (a signed count type is not used).
PlyFile mesh_file() {
    PlyFile file;
    PlyElement vertex{"vertex",
                      "",
                      {{"double", "x"},
                       {"double", "y"},
                       {"double", "z"},
                       {"float", "nx"},
                       {"short", "s"},
                       {"uchar", "red"},
                       {"int", "label"}},
                      {}};
    constexpr int vertices = 700;
    for (int v = 0; v < vertices; ++v) {
        vertex.records.push_back({{bits_of(v * 0.1 + 1e-3)},
                                  {bits_of(v * 0.5)},  // held exactly by a float
                                  {bits_of(-v / 3.0)},
                                  {bits_of(static_cast<float>(v) / 8.0f)},
                                  {static_cast<std::uint64_t>(static_cast<std::uint16_t>(-v))},
                                  {static_cast<std::uint64_t>(v % 256)},
                                  {static_cast<std::uint64_t>(v % 200)}});
    }
    vertex.count = std::to_string(vertices);
    PlyElement face{"face", "", {{"int", "vertex_indices", "uchar"}, {"ushort", "flags"}}, {}};
    const std::size_t lengths[] = {3, 4, 0, 1, 250, 3, 5};
    for (std::size_t f = 0; f < 60; ++f) {
        std::vector<std::uint64_t> items;
        for (std::size_t i = 0; i < lengths[f % std::size(lengths)]; ++i) {
            items.push_back((f * 7 + i) % vertices);
        }
        face.records.push_back({testing::list_of(items), {f * 3}});
    }
    face.count = std::to_string(face.records.size());
    PlyElement edge{"edge", "", {{"int", "vertex1"}, {"int", "vertex2"}}, {}};
    for (std::uint64_t e = 0; e < 90; ++e) {
        edge.records.push_back({{e}, {e + 1}});
    }
    edge.count = std::to_string(edge.records.size());
    // An element of one list alone, of a wider count.
    PlyElement strip{"strip", "", {{"uint", "vertex_indices", "ushort"}}, {}};
    for (std::size_t f = 0; f < 30; ++f) {
        std::vector<std::uint64_t> items;
        for (std::size_t i = 0; i < lengths[(f + 3) % std::size(lengths)]; ++i) {
            items.push_back((f * 11 + i) % vertices);
        }
        strip.records.push_back({testing::list_of(items)});
    }
    strip.count = std::to_string(strip.records.size());
    file.elements = {vertex, face, strip, edge};
    return file;
}

StreamRequest small_buffers(ply::ReshapeRequest reshape, Encoding to) {
    StreamRequest request;
    request.to = to;
    request.reshape = std::move(reshape);
    request.buffer_bytes = 512;
    request.output_buffers = 1;
    return request;
}

// 21,031 for 21031.
std::string grouped(std::size_t number) {
    std::string text = std::to_string(number);
    for (auto at = static_cast<std::ptrdiff_t>(text.size()) - 3; at > 0; at -= 3) {
        text.insert(static_cast<std::size_t>(at), ",");
    }
    return text;
}

Encoding encoding_of(ByteOrder order) {
    return order == ByteOrder::big ? Encoding::binary_big_endian : Encoding::binary_little_endian;
}

struct ReshapeCase {
    const char* name;
    ply::ReshapeRequest request;
};

TEST(ProgrammedRecords, EveryReshapeWritesWhatTheWalkOverValuesWrites) {
    const ReshapeCase cases[] = {
        {"scalars dropped", {.drop = {"vertex.nx", "vertex.s", "edge.vertex1"}}},
        {"doubles to floats", {.casts = {{"double", "float"}}}},
        {"integers narrowed and lists retyped",
         {.casts = {{"vertex.label", "uchar"}, {"face.vertex_indices", "ushort:uint"}}}},
        {"integers and floats widened",
         {.casts = {{"vertex.red", "double"}, {"vertex.nx", "double"}}}},
        {"only names changed",
         {.renames = {{"vertex", "point"}, {"face.vertex_indices", "vertex_index"}}}},
        {"an element of lists dropped", {.drop = {"face"}}},
        {"a list dropped from its element", {.drop = {"face.vertex_indices"}}},
        {"kept by globs", {.keep = {"vertex.[xyz]", "edge", "strip"}}},
        {"faces of their lists alone", {.drop = {"face.flags"}}},
    };
    const PlyFile file = mesh_file();
    for (const ReshapeCase& c : cases) {
        for (const ByteOrder from : {ByteOrder::little, ByteOrder::big}) {
            for (const ByteOrder to : {ByteOrder::little, ByteOrder::big}) {
                SCOPED_TRACE(std::string(c.name) + (from == ByteOrder::big ? ", big" : ", little") +
                             (to == ByteOrder::big ? " to big" : " to little"));
                const Bytes input = testing::encode_declared(file, from);
                const testing::Streamed direct =
                    testing::stream_in_memory(input, small_buffers(c.request, encoding_of(to)));
                const testing::Streamed text =
                    testing::stream_in_memory(input, small_buffers(c.request, Encoding::ascii));
                ASSERT_EQ(direct.report.result, StreamResult::converted);
                ASSERT_EQ(text.report.result, StreamResult::converted);
                StreamRequest back;
                back.to = encoding_of(to);
                const testing::Streamed expected = testing::stream_in_memory(text.output, back);
                EXPECT_TRUE(direct.output == expected.output);
                EXPECT_EQ(direct.report.rounded, text.report.rounded);
            }
        }
    }
}

TEST(ProgrammedRecords, RefusalsAndCutsComeWhereTheyLie) {
    PlyFile file = mesh_file();
    // Record 600's label no longer fits a uchar, nor does one index of the
    // fifth face (the long list) fit a uchar after a merge-like cast.
    file.elements[0].records[600][6] = PlyValue{300};
    const Bytes input = testing::encode_declared(file, ByteOrder::little);
    const std::size_t header = testing::declared_header(file, ByteOrder::little).size();
    // x y z (24 bytes), nx (4), s (2), red (1): the label lies 31 bytes
    // into its record of 35.
    const std::size_t at = header + 600 * 35 + 31;
    const testing::Streamed refused = testing::stream_in_memory(
        input, small_buffers({.casts = {{"vertex.label", "uchar"}}}, Encoding::binary_big_endian));
    EXPECT_EQ(refused.report.result, StreamResult::refused);
    ASSERT_EQ(refused.report.refusal.size(), 1u);
    EXPECT_EQ(refused.report.refusal[0],
              "byte " + grouped(at) +
                  ", element vertex, record 600, property label: 300 is out of range for uchar "
                  "(0 to 255)");

    // Cut two bytes into edge record 40: the 40 records before it are
    // written, nothing of it.
    const Bytes whole = testing::encode_declared(mesh_file(), ByteOrder::little);
    const std::size_t edges_at = whole.size() - 90 * 8;
    const Bytes cut(whole.begin(),
                    whole.begin() + static_cast<std::ptrdiff_t>(edges_at + 40 * 8 + 2));
    // Dropping rewrites from buffer to buffer; renaming alone, where the
    // records lie in the output's buffer.
    for (const ply::ReshapeRequest& request :
         {ply::ReshapeRequest{.drop = {"vertex.nx"}},
          ply::ReshapeRequest{.renames = {{"edge", "link"}}}}) {
        SCOPED_TRACE(request.drop.empty() ? "renamed" : "dropped");
        const testing::Streamed shortened =
            testing::stream_in_memory(cut, small_buffers(request, Encoding::binary_little_endian));
        EXPECT_TRUE(shortened.report.input_ended_early);
        ASSERT_TRUE(shortened.report.cut.has_value());
        EXPECT_EQ(shortened.report.cut->element, 3u);
        EXPECT_EQ(shortened.report.cut->whole_records, 40);
        ASSERT_GE(shortened.output.size(), 40u * 8);
        // The output ends with edge record 39: 39 and 40.
        const Bytes last(shortened.output.end() - 8, shortened.output.end());
        EXPECT_EQ(last, (Bytes{39, 0, 0, 0, 40, 0, 0, 0}));
    }
}

}  // namespace
}  // namespace plyswap::stream
