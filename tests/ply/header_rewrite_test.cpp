// Headers rewritten line by line: only the lines of what is dropped go, a
// renamed or cast line changes only in its words, each line keeps its own
// line end, counts change their number alone; a plain header for the
// readers that take no other; taken in pieces of any size.
#include "ply/header_rewrite.h"

#include <gtest/gtest.h>

#include <string>

#include "ply/header_reader.h"

namespace plyswap::ply {
namespace {

struct Rewritten {
    std::string text;
    std::string problem;
};

// The header read, planned with `request`, then rewritten in pieces of
// `piece` bytes, in every part a plain header takes, in order.
Rewritten rewrite(const std::string& header, const ReshapeRequest& request, bool plain,
                  std::optional<Encoding> encoding, std::size_t piece = 7,
                  std::vector<std::optional<std::int64_t>> counts = {}) {
    HeaderReader reader;
    reader.take({reinterpret_cast<const std::uint8_t*>(header.data()), header.size()});
    EXPECT_EQ(reader.header().verdict, HeaderVerdict::accepted);
    const RecordLayout input = reader.header().layout.layout();
    const PlanOutcome outcome = plan_reshape(input, request);
    EXPECT_TRUE(outcome.plan) << outcome.usage_error;
    HeaderEdits edits;
    edits.elements = &outcome.plan->elements;
    edits.fields = &outcome.plan->fields;
    edits.input = &input;
    edits.encoding = encoding;
    edits.plain = plain;
    edits.counts = std::move(counts);
    Rewritten out;
    const std::vector<HeaderPart> parts =
        plain ? std::vector<HeaderPart>{HeaderPart::first_and_format, HeaderPart::before_format,
                                        HeaderPart::after_format}
              : std::vector<HeaderPart>{HeaderPart::all};
    for (const HeaderPart part : parts) {
        HeaderRewriter rewriter(edits, part, [&](std::string_view bytes) { out.text += bytes; });
        bool ok = true;
        for (std::size_t at = 0; ok && at < header.size(); at += piece) {
            ok = rewriter.take(std::string_view(header).substr(at, piece));
        }
        ok = ok && rewriter.finish();
        if (!ok) {
            out.problem = rewriter.problem();
        }
    }
    return out;
}

ReshapeRequest drop(std::vector<std::string> selectors) {
    ReshapeRequest r;
    r.drop = std::move(selectors);
    return r;
}

TEST(HeaderRewrite, OnlyWhatChangesChangesEachLineWithItsOwnEnd) {
    // Mixed line ends, extra blanks, comments and obj_info, a word after
    // the name: all kept where nothing changes.
    const std::string header =
        "ply\r\nformat binary_big_endian 1.0\ncomment  two  blanks \r\nobj_info scanner 7\n"
        "element   vertex 3\r\nproperty float32 x  \nproperty float64   y\n"
        "property uchar nx extra\r\nelement face 1\nproperty list uint8 int32 vertex_index\n"
        "end_header\r\n";
    struct Case {
        const char* name;
        ReshapeRequest request;
        std::optional<Encoding> encoding;
        std::string expected;
    };
    ReshapeRequest renamed;
    renamed.renames = {{"vertex", "point"}, {"face.vertex_index", "vertex_indices"}};
    ReshapeRequest cast;
    cast.casts = {
        {"vertex.y", "float"}, {"face.vertex_index", "ushort:uint"}, {"vertex.nx", "char"}};
    const std::vector<Case> cases = {
        {"nothing but the encoding",
         {},
         Encoding::ascii,
         "ply\r\nformat ascii 1.0\ncomment  two  blanks \r\nobj_info scanner 7\n"
         "element   vertex 3\r\nproperty float32 x  \nproperty float64   y\n"
         "property uchar nx extra\r\nelement face 1\nproperty list uint8 int32 vertex_index\n"
         "end_header\r\n"},
        {"a property dropped", drop({"vertex.nx"}), std::nullopt,
         "ply\r\nformat binary_big_endian 1.0\ncomment  two  blanks \r\nobj_info scanner 7\n"
         "element   vertex 3\r\nproperty float32 x  \nproperty float64   y\n"
         "element face 1\nproperty list uint8 int32 vertex_index\nend_header\r\n"},
        {"an element dropped", drop({"face"}), std::nullopt,
         "ply\r\nformat binary_big_endian 1.0\ncomment  two  blanks \r\nobj_info scanner 7\n"
         "element   vertex 3\r\nproperty float32 x  \nproperty float64   y\n"
         "property uchar nx extra\r\nend_header\r\n"},
        {"names changed", renamed, std::nullopt,
         "ply\r\nformat binary_big_endian 1.0\ncomment  two  blanks \r\nobj_info scanner 7\n"
         "element   point 3\r\nproperty float32 x  \nproperty float64   y\n"
         "property uchar nx extra\r\nelement face 1\nproperty list uint8 int32 vertex_indices\n"
         "end_header\r\n"},
        // In the family of words each line used: float64 becomes float32,
        // uint8 uint16, int32 uint32; uchar becomes char.
        {"types changed", cast, std::nullopt,
         "ply\r\nformat binary_big_endian 1.0\ncomment  two  blanks \r\nobj_info scanner 7\n"
         "element   vertex 3\r\nproperty float32 x  \nproperty float32   y\n"
         "property char nx extra\r\nelement face 1\nproperty list uint16 uint32 vertex_index\n"
         "end_header\r\n"},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, header.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const Rewritten out = rewrite(header, c.request, false, c.encoding, piece);
            EXPECT_EQ(out.problem, "");
            EXPECT_EQ(out.text, c.expected);
        }
    }
    // A count changed alone in its line.
    const Rewritten counted =
        rewrite(header, {}, false, std::nullopt, 3, {std::nullopt, std::int64_t{12}});
    EXPECT_EQ(
        counted.text,
        header.substr(0, header.find("end_header")).replace(header.find("face 1"), 6, "face 12") +
            "end_header\r\n");
}

TEST(HeaderRewrite, APlainHeaderHasNoneOfWhatReadersRefuse) {
    const std::string header =
        "ply\r\ncomment before the format line\r\n\r\nformat binary_little_endian 1.0\r\n"
        "obj_info made by hand\r\n\r\nelement vertex 1\r\nproperty float32 x\r\n"
        "property uint8 red\r\nstrange keyword here\r\nelement face 1\r\n"
        "property list uint8 int32 vertex_indices\r\ncomment last\r\nend_header\r\n";
    const Rewritten out = rewrite(header, {}, true, std::nullopt, 4);
    EXPECT_EQ(out.problem, "");
    EXPECT_EQ(out.text,
              "ply\nformat binary_little_endian 1.0\ncomment before the format line\n"
              "comment obj_info made by hand\nelement vertex 1\nproperty float x\n"
              "property uchar red\ncomment strange keyword here\nelement face 1\n"
              "property list uchar int vertex_indices\ncomment last\nend_header\n");
}

TEST(HeaderRewrite, LinesOfLoneCarriageReturnsAndLongLines) {
    // A header whose lines end in lone CRs: each stays so, a LF inside one
    // is a byte of the line.
    const std::string cr =
        "ply\rformat ascii 1.0\rcomment a\nb\relement vertex 1\r"
        "property float x\rproperty float y\rend_header\r";
    EXPECT_EQ(rewrite(cr, drop({"vertex.x"}), false, std::nullopt, 2).text,
              "ply\rformat ascii 1.0\rcomment a\nb\relement vertex 1\rproperty float y\r"
              "end_header\r");
    // A comment far longer than a line's held bytes goes on as it is; a
    // property line with words that change past them cannot be rewritten.
    const std::string long_comment(HeaderRewriter::held_line_bytes * 3, 'c');
    const std::string header = "ply\nformat ascii 1.0\ncomment " + long_comment +
                               "\nelement vertex 1\nproperty float x\nend_header\n";
    ReshapeRequest renamed;
    renamed.renames = {{"vertex.x", "w"}};
    EXPECT_EQ(rewrite(header, renamed, false, std::nullopt, 1000).text,
              "ply\nformat ascii 1.0\ncomment " + long_comment +
                  "\nelement vertex 1\nproperty float w\nend_header\n");
    const std::string padded = "ply\nformat ascii 1.0\nelement vertex 1\nproperty" +
                               std::string(HeaderRewriter::held_line_bytes, ' ') +
                               "float x\nend_header\n";
    EXPECT_NE(rewrite(padded, renamed, false, std::nullopt, 1000).problem.find("longer than"),
              std::string::npos);
}

}  // namespace
}  // namespace plyswap::ply
