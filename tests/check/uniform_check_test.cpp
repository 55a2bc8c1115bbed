// The checker's parallel first pass: on a mesh whose faces are all
// triangles it vouches for the whole body, counting the coordinates and
// indices worth a finding where they are; otherwise it stops at the start
// of the piece holding the first record that differs from its element's
// first or is not in the file. One thread or two, the same. A pipe is not
// read this way at all.
#include "check/uniform_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "ply/header_reader.h"
#include "support/declared_ply.h"
#include "support/memory_streams.h"

namespace plyswap::testing {
namespace {

constexpr std::size_t vertex_count = 10;
constexpr std::size_t face_count = 20;
constexpr std::uint64_t face_bytes = 13;  // a triangle: a count byte and three ints
// Four records of either kind to a piece.
constexpr std::size_t piece = 52;

std::uint64_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// The bits of a coordinate of the type.
std::uint64_t coordinate(double value, const std::string& type) {
    return type == "double" ? bits(value) : bits(static_cast<float>(value));
}

// Vertices of x y z of `coordinates`, faces of a list of `count_type` and
// int: every face a triangle, unless a change below says otherwise.
PlyFile mesh(const std::string& count_type = "uchar", const std::string& coordinates = "float") {
    PlyFile file;
    PlyElement vertex{"vertex", std::to_string(vertex_count), {}, {}};
    for (const char* name : {"x", "y", "z"}) {
        vertex.properties.push_back({coordinates, name});
    }
    for (std::size_t v = 0; v < vertex_count; ++v) {
        const auto at = static_cast<double>(v);
        vertex.records.push_back({{coordinate(at, coordinates)},
                                  {coordinate(at + 0.5, coordinates)},
                                  {coordinate(-at, coordinates)}});
    }
    PlyElement face{
        "face", std::to_string(face_count), {{"int", "vertex_indices", count_type}}, {}};
    for (std::uint64_t f = 0; f < face_count; ++f) {
        face.records.push_back({list_of({f % vertex_count, (f + 1) % vertex_count, 0})});
    }
    file.elements = {vertex, face};
    return file;
}

struct Case {
    const char* name;
    PlyFile file;
    std::size_t cut = 0;  // bytes taken off the file's end
    // Where the walk goes on: element 2 is past the last element.
    std::size_t element;
    std::int64_t record;
    // The one record counted worth a finding, if any: a vertex that is no
    // number, or a face with an index outside.
    std::size_t found_in = 0;
    std::int64_t found_record = -1;
    std::uint64_t face_size = face_bytes;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    all.push_back({"every face a triangle", mesh(), 0, 2, 0});
    PlyFile quad = mesh();
    quad.elements[1].records[9] = {list_of({0, 1, 2, 3})};
    all.push_back({"a quad at face 9", quad, 0, 1, 8});
    PlyFile outside = mesh();
    outside.elements[1].records[13] = {list_of({0, vertex_count, 1})};
    all.push_back({"an index past the vertices at face 13", outside, 0, 2, 0, 1, 13});
    PlyFile negative = mesh();
    negative.elements[1].records[3] = {list_of({0, 0xffffffffu, 1})};
    all.push_back({"a negative index at face 3", negative, 0, 2, 0, 1, 3});
    PlyFile not_a_number = mesh();
    not_a_number.elements[0].records[6][1] = {bits(NAN)};
    all.push_back({"a NaN y at vertex 6", not_a_number, 0, 2, 0, 0, 6});
    PlyFile infinite = mesh();
    infinite.elements[0].records[9][2] = {bits(-INFINITY)};
    all.push_back({"an infinite z at vertex 9", infinite, 0, 2, 0, 0, 9});
    all.push_back({"the file cut in face 17", mesh(), 2 * face_bytes + 5, 1, 16});
    // Only what lies before the piece the walk takes over is counted.
    PlyFile both = quad;
    both.elements[0].records[2][0] = {bits(NAN)};
    both.elements[1].records[18] = {list_of({0, vertex_count, 1})};
    all.push_back({"a NaN at vertex 2, then a quad, then an index outside", both, 0, 1, 8, 0, 2});
    PlyFile negative_count = mesh("char");
    negative_count.elements[1].records[0] = {PlyValue{0xff}};
    all.push_back({"a negative first count", negative_count, 0, 1, 0});
    PlyFile doubles = mesh("uchar", "double");
    // Vertex 4 begins a piece of two, the one of them the vector loop reads.
    doubles.elements[0].records[4][2] = {bits(-std::numeric_limits<double>::infinity())};
    all.push_back({"double coordinates, an infinite z at vertex 4", doubles, 0, 2, 0, 0, 4});
    all.push_back({"double coordinates, all finite", mesh("uchar", "double"), 0, 2, 0});
    // Counts of four bytes, tested in the indices' load: three faces to a
    // piece; a count of 259 differs from 3 only past its first byte.
    PlyFile uint_quad = mesh("uint");
    uint_quad.elements[1].records[9] = {list_of({0, 1, 2, 3})};
    // Read as triangles, the piece's last record then begins with the 3.
    PlyFile uint_middle_quad = mesh("uint");
    uint_middle_quad.elements[1].records[10] = {list_of({0, 1, 2, 3})};
    PlyFile uint_outside = mesh("uint");
    uint_outside.elements[1].records[13] = {list_of({0, vertex_count, 1})};
    PlyFile uint_long = mesh("uint");
    uint_long.elements[1].records[5] = {list_of(std::vector<std::uint64_t>(259, 1))};
    for (Case c :
         {Case{"uint counts, every face a triangle", mesh("uint"), 0, 2, 0},
          Case{"uint counts, a quad at face 9", uint_quad, 0, 1, 9},
          Case{"uint counts, a quad at face 10", uint_middle_quad, 0, 1, 9},
          Case{"uint counts, an index past the vertices at face 13", uint_outside, 0, 2, 0, 1, 13},
          Case{"uint counts, a face of 259 at face 5", uint_long, 0, 1, 3}}) {
        c.face_size = 16;
        all.push_back(c);
    }
    return all;
}

struct Body {
    Bytes file;
    ply::RecordLayout layout;
    std::uint64_t start = 0;
};

Body body_of(const Bytes& file) {
    ply::HeaderReader reader;
    const std::size_t header = reader.take(file);
    EXPECT_TRUE(reader.done());
    return {file, reader.header().layout.layout(), header};
}

TEST(UniformCheck, CountsFindingsAndStopsAtThePieceOfTheFirstRecordOfAnotherShape) {
    for (const ByteOrder order : {ByteOrder::little, ByteOrder::big}) {
        for (const Case& c : cases()) {
            Bytes file = encode_declared(c.file, order);
            file.resize(file.size() - c.cut);
            const Body body = body_of(file);
            const std::uint64_t vertex_bytes =
                ply::bytes_without_list_items(body.layout.properties_of(body.layout.elements[0]));
            const std::uint64_t expected_offset =
                body.start + (c.element == 0 ? 0 : vertex_count * vertex_bytes) +
                (c.element == 2 ? face_count * c.face_size : 0) +
                static_cast<std::uint64_t>(c.record) *
                    (c.element == 0 ? vertex_bytes : c.face_size);
            for (const unsigned threads : {1u, 2u}) {
                SCOPED_TRACE(std::string(c.name) +
                             (order == ByteOrder::big ? ", big" : ", little") + ", threads " +
                             std::to_string(threads));
                MemoryInput in(file);
                check::Inspections inspections(body.layout);
                const auto from =
                    check::check_uniform_records(body.layout, order == ByteOrder::big, body.start,
                                                 in, inspections, {piece, threads, nullptr});
                ASSERT_TRUE(from.has_value());
                EXPECT_EQ(from->element, c.element);
                EXPECT_EQ(from->record, c.record);
                EXPECT_EQ(from->offset, expected_offset);
                using Kind = check::Inspections::Kind;
                const check::Tally found = c.found_in == 0
                                               ? inspections.tally(0, Kind::non_finite)
                                               : inspections.tally(1, Kind::out_of_range);
                const check::Tally other = c.found_in == 0
                                               ? inspections.tally(1, Kind::out_of_range)
                                               : inspections.tally(0, Kind::non_finite);
                EXPECT_EQ(other.count, 0u);
                EXPECT_EQ(found.count, c.found_record < 0 ? 0u : 1u);
                EXPECT_EQ(found.first_record, c.found_record);
                if (c.found_record >= 0) {
                    EXPECT_EQ(found.first_position,
                              body.start + (c.found_in == 0 ? 0 : vertex_count * vertex_bytes) +
                                  static_cast<std::uint64_t>(c.found_record) *
                                      (c.found_in == 0 ? vertex_bytes : c.face_size));
                }
            }
        }
    }
}

// Pieces past the first that fails may be checked before it fails, by the
// other thread: what they found is the walk's to count, not the pass's.
// The order of the pieces is set here, so no timing decides it. Faces hold
// two lists of 18 bytes in all, three indices and one other item as a
// rule; face 9 has two of each, as long, so the pieces after it still lie
// on whole records and pass. Pieces of three faces or four vertices:
// vertices in pieces 0 to 2, faces in 3 to 9; face 9 fails piece 6, and
// the index outside at face 13 lies in piece 7.
TEST(UniformCheck, PiecesCheckedAfterTheOneThatFailedAddNothing) {
    PlyFile file = mesh();
    PlyElement& face = file.elements[1];
    face.properties.push_back({"int", "other", "uchar"});
    for (std::size_t f = 0; f < face_count; ++f) {
        face.records[f].push_back(list_of({7}));
    }
    face.records[9] = {list_of({0, 1}), list_of({7, 7})};
    face.records[13][0] = list_of({0, vertex_count, 1});
    file.elements[0].records[2][0] = {bits(NAN)};
    constexpr std::size_t two_lists_piece = 54;
    constexpr std::uint64_t pieces = 10;
    struct Order {
        const char* name;
        std::function<std::uint64_t(std::uint64_t)> piece_at;
    };
    const Order orders[] = {
        {"their own order", nullptr},
        {"piece 7 before piece 6",
         [](std::uint64_t turn) { return turn == 6   ? 7
                                         : turn == 7 ? 6
                                                     : turn; }},
        {"last to first", [](std::uint64_t turn) { return pieces - 1 - turn; }},
    };
    for (const ByteOrder order : {ByteOrder::little, ByteOrder::big}) {
        const Bytes bytes = encode_declared(file, order);
        const Body body = body_of(bytes);
        for (const Order& o : orders) {
            for (const unsigned threads : {1u, 2u}) {
                SCOPED_TRACE(std::string(o.name) + ", threads " + std::to_string(threads) +
                             (order == ByteOrder::big ? ", big" : ", little"));
                MemoryInput in(bytes);
                check::Inspections inspections(body.layout);
                std::atomic<std::uint64_t> turns{0};
                check::UniformCheckOptions options{two_lists_piece, threads, nullptr};
                if (o.piece_at) {
                    options.piece_at = [&](std::uint64_t turn) {
                        ++turns;
                        return o.piece_at(turn);
                    };
                }
                const auto from = check::check_uniform_records(
                    body.layout, order == ByteOrder::big, body.start, in, inspections, options);
                ASSERT_TRUE(from.has_value());
                EXPECT_EQ(from->element, 1u);
                EXPECT_EQ(from->record, 9);
                EXPECT_EQ(from->offset, body.start + vertex_count * 12 + 9 * 18);
                using Kind = check::Inspections::Kind;
                EXPECT_EQ(inspections.tally(1, Kind::out_of_range).count, 0u);
                const check::Tally nan = inspections.tally(0, Kind::non_finite);
                EXPECT_EQ(nan.count, 1u);
                EXPECT_EQ(nan.first_record, 2);
                if (o.piece_at) {
                    EXPECT_EQ(turns.load(), pieces) << "every piece is taken in its turn";
                }
            }
        }
    }
}

TEST(UniformCheck, LeavesAPipeToTheWalk) {
    const Bytes file = encode_declared(mesh(), ByteOrder::little);
    const Body body = body_of(file);
    MemoryInput pipe(file, {.rewindable = false});
    check::Inspections inspections(body.layout);
    EXPECT_FALSE(check::check_uniform_records(body.layout, false, body.start, pipe, inspections,
                                              {piece, 2, nullptr})
                     .has_value());
}

}  // namespace
}  // namespace plyswap::testing
