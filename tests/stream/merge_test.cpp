// Files merged in memory: meshes whose face and edge indices move on by the
// vertices before them, from inputs of every encoding into every encoding;
// point clouds; the first difference of layout named; an index that would
// no longer fit its type refused; inputs cut short refused; what follows
// each input's records kept after all of them.
#include "stream/merge.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/declared_ply.h"
#include "support/memory_streams.h"

namespace plyswap::stream {
namespace {

using ply::Encoding;
using testing::ByteOrder;
using testing::Bytes;
using testing::MemoryInput;
using testing::MemoryOutput;
using testing::PlyElement;
using testing::PlyFile;

// Copies byte for byte, as its counterpart below does, so carriage returns and control bytes such
// as \x07 come through unchanged in comparisons.
std::string text_of(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}
Bytes bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// What one merge reported and wrote. The output is kept for a refused merge too, so a test can
// check that nothing was written.
struct Merged {
    MergeReport report;
    Bytes output;
};

// Runs merge_files over inputs held in memory, named in1.ply, in2.ply and so on in the order
// given; the messages the tests expect are built on these names. Without `to` the choice of
// encoding is left to the merge.
Merged merge(const std::vector<Bytes>& files, std::optional<Encoding> to,
             ply::ReshapeRequest reshape = {}) {
    std::vector<std::unique_ptr<MemoryInput>> owned;
    std::vector<platform::InputStream*> inputs;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The merge takes plain pointers, so `owned` must outlive the call. Each stream has its
        // own allocation, which keeps the pointers already in `inputs` valid while `owned` grows.
        owned.push_back(std::make_unique<MemoryInput>(files[i]));
        inputs.push_back(owned.back().get());
        names.push_back("in" + std::to_string(i + 1) + ".ply");
    }
    MemoryOutput out;
    StreamRequest request;
    request.to = to;
    request.reshape = std::move(reshape);
    // The output starts empty here and is copied from the stream on the next line, once
    // merge_files has returned and its bytes are all there.
    Merged merged{merge_files(inputs, names, out, request), {}};
    merged.output = out.bytes();
    return merged;
}

// A mesh of `vertices` vertices (float x, uchar red) and triangles, and an
// edge, numbered from `first` for their values.
PlyFile mesh(std::size_t vertices, std::uint64_t first,
             std::vector<std::vector<std::uint64_t>> faces, std::vector<std::uint64_t> edge) {
    PlyFile file;
    PlyElement vertex{"vertex", std::to_string(vertices), {{"float", "x"}, {"uchar", "red"}}, {}};
    for (std::size_t v = 0; v < vertices; ++v) {
        // The x values are neighbouring bit patterns from 1.0 upwards and red is the vertex's
        // number cut to a byte. With first = 10 the second vertex has x bits 0x3f80000b and red
        // 11, so a vertex out of place or taken from the wrong mesh shows in the bytes.
        vertex.records.push_back({{0x3f800000u + first + v}, {(first + v) & 0xff}});
    }
    PlyElement face{"face", std::to_string(faces.size()), {{"int", "vertex_indices", "uchar"}}, {}};
    for (const auto& f : faces) {
        face.records.push_back({testing::list_of(f)});
    }
    // There is one edge record whatever the size of the mesh, and `edge` must hold two indices,
    // since both are read without a check.
    PlyElement edges{
        "edge", "1", {{"int", "vertex1"}, {"int", "vertex2"}}, {{{edge[0]}, {edge[1]}}}};
    // The tests reach elements by this order: 0 is vertex, 1 is face, 2 is edge.
    file.elements = {vertex, face, edges};
    return file;
}

TEST(Merge, MeshesInAnyEncodingsWithTheirIndicesMovedOn) {
    const PlyFile a = mesh(3, 0, {{0, 1, 2}}, {0, 2});
    const PlyFile b = mesh(4, 10, {{0, 1, 2}, {1, 2, 3}}, {3, 1});
    const PlyFile c = mesh(2, 20, {{1, 0}}, {0, 1});
    // What the merge must give, from the format alone: counts added, the
    // vertices one after another, indices moved on by 3, then by 3 + 4.
    PlyFile whole = mesh(9, 0, {{0, 1, 2}, {3, 4, 5}, {4, 5, 6}, {8, 7}}, {0, 2});
    // mesh() numbered these nine vertices 0 to 8, but the inputs' own start at 0, 10 and 20.
    // Vertex values must pass through a merge untouched, so the records are taken from the parts;
    // the declared count of 9 is already right.
    whole.elements[0].records.clear();
    for (const PlyFile* part : {&a, &b, &c}) {
        for (const auto& record : part->elements[0].records) {
            whole.elements[0].records.push_back(record);
        }
    }
    // The edges by hand: {0, 2} stays, {3, 1} moves on by 3 to {6, 4}, and {0, 1} by 7 to {7, 8}.
    // mesh() declared one edge, so the count has to be set as well.
    whole.elements[2].records = {{{0}, {2}}, {{6}, {4}}, {{7}, {8}}};
    whole.elements[2].count = "3";
    struct Form {
        const char* name;
        std::optional<ByteOrder> order;  // none: ASCII
    };
    // A binary file is written straight from the declaration. The ASCII form is got by converting
    // the little-endian one, so in the ASCII rounds both the inputs and the expected text come
    // from the converter, and what is tested is that merging and converting agree.
    const auto encoded = [](const PlyFile& file, std::optional<ByteOrder> order) {
        if (order) {
            return testing::encode_declared(file, *order);
        }
        StreamRequest request;
        request.to = Encoding::ascii;
        return testing::stream_in_memory(testing::encode_declared(file, ByteOrder::little), request)
            .output;
    };
    const std::vector<Form> forms = {
        {"big", ByteOrder::big}, {"little", ByteOrder::little}, {"ascii", std::nullopt}};
    // Three forms for each of the first two inputs and for the output make 27 merges. The third
    // input stays little-endian, so most rounds mix encodings among the inputs.
    for (const Form& first : forms) {
        for (const Form& second : forms) {
            for (const Form& out : forms) {
                SCOPED_TRACE(std::string(first.name) + " + " + second.name + " + little -> " +
                             out.name);
                const Merged merged = merge(
                    {encoded(a, first.order), encoded(b, second.order),
                     encoded(c, ByteOrder::little)},
                    out.order ? (*out.order == ByteOrder::big ? Encoding::binary_big_endian
                                                              : Encoding::binary_little_endian)
                              : Encoding::ascii);
                // A refusal's first line is printed if there is one; the list is empty when
                // nothing was refused, so it is checked before it is indexed.
                ASSERT_EQ(merged.report.result, StreamResult::converted)
                    << (merged.report.refusal.empty() ? "" : merged.report.refusal[0]);
                // The header is the first input's with the counts changed:
                // the same lines, whatever encoding it was in.
                const Bytes expected = encoded(whole, out.order);
                EXPECT_TRUE(merged.output == expected)
                    << text_of(merged.output).substr(0, 600) << "\n---\n"
                    << text_of(expected).substr(0, 600);
            }
        }
    }
}

TEST(Merge, PointCloudsAndAnInputOfNoRecords) {
    std::uint64_t next = 1;
    PlyFile a = testing::point_cloud_file(5, next);
    PlyFile b = testing::point_cloud_file(3, next);
    PlyFile none = testing::point_cloud_file(0, next);
    PlyFile whole = a;
    // The expected records are those of `a` and then those of `b`. The empty file stands between
    // them in the merge and must add nothing: 5 + 0 + 3 = 8.
    for (const auto& record : b.elements[0].records) {
        whole.elements[0].records.push_back(record);
    }
    whole.elements[0].count = "8";
    // Only the first input is big-endian, so the records of the last one have to be turned to the
    // output's byte order and cannot be copied as they lie.
    const Merged merged = merge({testing::encode_declared(a, ByteOrder::big),
                                 testing::encode_declared(none, ByteOrder::little),
                                 testing::encode_declared(b, ByteOrder::little)},
                                std::nullopt);
    ASSERT_EQ(merged.report.result, StreamResult::converted);
    // Without --to, the first input's encoding.
    EXPECT_TRUE(merged.output == testing::encode_declared(whole, ByteOrder::big));
}

// A first input whose end_header ends it gives the merged header its line
// end; files of no element lines merge into one.
TEST(Merge, AnEndHeaderWithoutItsLineEndAndFilesOfNoElements) {
    const Merged counted = merge({bytes_of("ply\r\nformat ascii 1.0\r\nelement vertex 0\r\n"
                                           "property uchar c\r\nend_header"),
                                  bytes_of("ply\nformat ascii 1.0\nelement vertex 2\n"
                                           "property uchar c\nend_header\n7\n8\n")},
                                 Encoding::binary_big_endian);
    ASSERT_EQ(counted.report.result, StreamResult::converted);
    // The first input's \r\n is kept on every header line, end_header included, while the format
    // and the count (0 + 2) change. The text values 7 and 8 follow as single bytes.
    EXPECT_EQ(text_of(counted.output),
              "ply\r\nformat binary_big_endian 1.0\r\nelement vertex 2\r\nproperty uchar c\r\n"
              "end_header\r\n\x07\x08");
    const Merged empty = merge({bytes_of("ply\nformat binary_little_endian 1.0\nend_header\n"),
                                bytes_of("ply\nformat ascii 1.0\nend_header\n")},
                               Encoding::ascii);
    ASSERT_EQ(empty.report.result, StreamResult::converted);
    EXPECT_EQ(text_of(empty.output), "ply\nformat ascii 1.0\nend_header\n");
}

TEST(Merge, TheFirstDifferenceIsNamedAndNothingMergedThatDoesNotFit) {
    // Each variant below differs from this mesh in one respect, so the message can name only that
    // difference.
    const PlyFile a = mesh(3, 0, {{0, 1, 2}}, {0, 2});
    PlyFile other_type = a;
    other_type.elements[0].properties[1].type = "ushort";
    PlyFile other_name = a;
    other_name.elements[1].properties[0].name = "vertex_index";
    PlyFile fewer = a;
    fewer.elements.pop_back();
    PlyFile other_order = a;
    std::swap(other_order.elements[1], other_order.elements[2]);
    // `says` is the whole line with the file's name in front, which the check below puts together
    // from two parts of the report.
    struct Case {
        const char* name;
        PlyFile second;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"a type", other_type,
         "in2.ply: cannot be merged with in1.ply: element 'vertex', property 2 is 'ushort red' "
         "where in1.ply has 'uchar red'"},
        {"a name", other_name,
         "in2.ply: cannot be merged with in1.ply: element 'face', property 1 is 'list uchar int "
         "vertex_index' where in1.ply has 'list uchar int vertex_indices'"},
        {"fewer elements", fewer,
         "in2.ply: cannot be merged with in1.ply: it has 2 elements where in1.ply has 3"},
        {"another order", other_order,
         "in2.ply: cannot be merged with in1.ply: element 2 is 'edge' where in1.ply has 'face'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Merged merged = merge({testing::encode_declared(a, ByteOrder::little),
                                     testing::encode_declared(c.second, ByteOrder::little)},
                                    std::nullopt);
        EXPECT_EQ(merged.report.result, StreamResult::refused);
        ASSERT_EQ(merged.report.refusal.size(), 1u);
        // The report counts inputs from 0 and its refusal leaves out the file's name: input 1
        // gives "in2.ply: " before the text.
        EXPECT_EQ(
            "in" + std::to_string(merged.report.input + 1) + ".ply: " + merged.report.refusal[0],
            c.says);
        // The layouts must be compared before the header is written, or a refused merge would
        // leave part of a file behind.
        EXPECT_TRUE(merged.output.empty());
    }
    // Indices of a uchar list past 255 once moved on by the vertices before.
    const std::string header =
        "ply\nformat ascii 1.0\nelement vertex 200\nproperty uchar v\nelement face 1\n"
        "property list uchar uchar vertex_indices\nend_header\n";
    std::string body;
    for (int v = 0; v < 200; ++v) {
        body += "1\n";
    }
    const Bytes big_index = bytes_of(header + body + "3 0 1 60\n");
    const Merged overflow = merge({big_index, big_index}, std::nullopt);
    EXPECT_EQ(overflow.report.result, StreamResult::refused);
    ASSERT_EQ(overflow.report.refusal.size(), 1u);
    EXPECT_EQ(overflow.report.input, 1u);
    EXPECT_EQ(overflow.report.refusal[0],
              "line 208, element face, record 0, property vertex_indices, item 2: 260 is out of "
              "range for uchar (0 to 255)");
    // A cast widening them first lets them fit.
    ply::ReshapeRequest widen;
    // The first type is the list's count, the second its items. The range that matters is that of
    // the type written, so 260 passes as an int.
    widen.casts = {{"face.vertex_indices", "uchar:int"}};
    EXPECT_EQ(merge({big_index, big_index}, std::nullopt, widen).report.result,
              StreamResult::converted);
}

TEST(Merge, InputsCutShortAreRefusedAndTailsKeptAfterTheRecords) {
    const PlyFile a = mesh(3, 0, {{0, 1, 2}}, {0, 2});
    Bytes cut = testing::encode_declared(a, ByteOrder::little);
    // The last record is the edge, two ints of 4 bytes. Taking 3 bytes off leaves 5 of its 8, so
    // no whole edge remains.
    cut.resize(cut.size() - 3);
    const Merged refused =
        merge({testing::encode_declared(a, ByteOrder::little), cut}, std::nullopt);
    EXPECT_EQ(refused.report.result, StreamResult::refused);
    ASSERT_EQ(refused.report.refusal.size(), 1u);
    EXPECT_EQ(refused.report.refusal[0],
              "ends before its last record: element edge holds 0 whole records of 1");

    const Bytes tailed =
        testing::concat_bytes(testing::encode_declared(a, ByteOrder::little), bytes_of("TAIL"));
    const Merged merged =
        merge({tailed, testing::encode_declared(a, ByteOrder::little), tailed}, std::nullopt);
    ASSERT_EQ(merged.report.result, StreamResult::converted);
    // One entry for each input, in order, with 0 for the input that ends at its last record.
    EXPECT_EQ(merged.report.tails, (std::vector<std::uint64_t>{4, 0, 4}));
    // The first input's tail comes before the records of the other two in reading order, so it has
    // to be held back until all records are written.
    EXPECT_TRUE(text_of(merged.output).ends_with("TAILTAIL"));
}

}  // namespace
}  // namespace plyswap::stream
