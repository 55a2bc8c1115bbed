// The figures of a text body checked on helpers, in batches of a few lines,
// against those of the check on one thread: several elements (one of no
// properties), lists, NaN and infinities far into the body and in a later
// element, and faults, a blank line, a cut or a tail part way, from where
// the walk goes back to one thread. Counts, ranges and first records must
// be the same; sums only as close as adding them in another order keeps
// them. And how many helpers the batches' figures leave memory for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "check/figure_batches.h"
#include "check/file_check.h"
#include "support/memory_streams.h"
#include "support/ply_fixture.h"
#include "support/typed_ply.h"

namespace plyswap::testing {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

// 400 vertices of floats and a double that add up inexactly, x NaN at 310
// and 350, y infinite at 280, z -infinite at 390; 5 records of no property;
// 300 faces, every seventh a quad; 200 spots, each a list of floats (NaN
// at spot 150's second item, infinite at 170's first) and a ushort.
std::vector<TypedElement> wide_mesh() {
    TypedElement vertex{
        "vertex",
        {{"float", "x"}, {"float", "y"}, {"float", "z"}, {"double", "d"}, {"uchar", "red"}},
        {}};
    for (int r = 0; r < 400; ++r) {
        const double x = r == 310 || r == 350 ? nan_value : std::sin(r) * 3.7;
        const double y = r == 280 ? inf_value : std::cos(r * 0.3) / 7;
        const double z = r == 390 ? -inf_value : r * 0.1;
        vertex.records.push_back({x, y, z, 1.0 / (r + 3), double(r % 256)});
    }
    TypedElement info{"info", {}, {{}, {}, {}, {}, {}}};
    TypedElement face{"face", {{"int", "vertex_indices", "uchar"}}, {}};
    for (int f = 0; f < 300; ++f) {
        const double v = f % 397;
        face.records.push_back(f % 7 == 0 ? std::vector<double>{4, v, v + 1, v + 2, v + 3}
                                          : std::vector<double>{3, v, v + 1, v + 2});
    }
    TypedElement spot{"spot", {{"float", "values", "uchar"}, {"ushort", "id"}}, {}};
    for (int s = 0; s < 200; ++s) {
        const double first = s == 170 ? inf_value : s / 3.0;
        const double second = s == 150 ? nan_value : -s / 9.0;
        spot.records.push_back(s % 2 == 0 ? std::vector<double>{2, first, second, double(s)}
                                          : std::vector<double>{1, first, double(s)});
    }
    return {vertex, info, face, spot};
}

check::FileCheck figured(const Bytes& file, std::size_t helpers, std::size_t batch_bytes) {
    MemoryInput in(file, {.piece = 5});
    check::CheckOptions options;
    options.buffer_bytes = 4096;
    options.figures = true;
    options.text.helpers = helpers;
    options.text.batch_bytes = batch_bytes;
    return check::check_file(in, options);
}

void expect_same_values(const check::ValueFigures& got, const check::ValueFigures& want) {
    EXPECT_EQ(got.values, want.values);
    EXPECT_EQ(got.smallest, want.smallest);
    EXPECT_EQ(got.largest, want.largest);
    EXPECT_EQ(got.nan, want.nan);
    EXPECT_EQ(got.first_nan, want.first_nan);
    EXPECT_EQ(got.infinite, want.infinite);
    EXPECT_EQ(got.first_infinite, want.first_infinite);
    // Partial sums added in another order round otherwise, each by half a
    // unit of the largest sum at most.
    const double largest = std::max(std::abs(want.smallest), std::abs(want.largest));
    const double slack = want.finite() == 0 ? 0 : 1e-13 * double(want.finite()) * largest;
    EXPECT_NEAR(got.sum, want.sum, slack);
}

void expect_same_figures(const check::FileCheck& got, const check::FileCheck& want) {
    ASSERT_TRUE(got.figures);
    ASSERT_TRUE(want.figures);
    const ply::RecordLayout& layout = want.figures_layout();
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        SCOPED_TRACE("element " + std::to_string(e));
        const check::ElementFigures a = got.figures->element(layout, e);
        const check::ElementFigures b = want.figures->element(layout, e);
        EXPECT_EQ(a.records, b.records);
        EXPECT_EQ(a.smallest_bytes, b.smallest_bytes);
        EXPECT_EQ(a.largest_bytes, b.largest_bytes);
    }
    for (std::size_t f = 0; f < layout.fields.size(); ++f) {
        SCOPED_TRACE("field " + std::to_string(f));
        expect_same_values(got.figures->field(f), want.figures->field(f));
        const check::CountFigures* a = got.figures->counts(f);
        const check::CountFigures* b = want.figures->counts(f);
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (a != nullptr) {
            EXPECT_EQ(a->lists, b->lists);
            EXPECT_EQ(a->smallest, b->smallest);
            EXPECT_EQ(a->largest, b->largest);
            EXPECT_EQ(a->triangles, b->triangles);
            EXPECT_EQ(a->quads, b->quads);
            EXPECT_EQ(a->others, b->others);
        }
    }
    EXPECT_EQ(got.finding_count, want.finding_count);
}

// The text with each `what` put at the start of body line `n`.
Bytes with(const std::string& text,
           std::initializer_list<std::pair<std::size_t, std::string>> edits) {
    std::string edited = text;
    std::vector<std::pair<std::size_t, std::string>> sorted(edits);
    std::sort(sorted.rbegin(), sorted.rend());
    const std::size_t body = text.find("end_header\n") + 11;
    for (const auto& [n, what] : sorted) {
        std::size_t at = body;
        for (std::size_t i = 0; i < n; ++i) {
            at = edited.find('\n', at) + 1;
        }
        edited.insert(at, what);
    }
    return Bytes(edited.begin(), edited.end());
}

TEST(TextBatchFigures, HelpersFigureWhatOneThreadFigures) {
    const Bytes sound = typed_ply(wide_mesh(), ply::Encoding::ascii);
    const std::string text(sound.begin(), sound.end());
    // Body lines: 400 vertices, 300 faces (from 400), 200 spots (from 700).
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"sound", sound},
        {"a value at fault among the faces", with(text, {{520, "x "}})},
        {"faults in three elements", with(text, {{330, "1 "}, {610, "z"}, {800, "3 0 "}})},
        {"a blank line among the spots", with(text, {{760, "\n"}})},
        {"a count of items too few", with(text, {{650, "3 1 2\n"}})},
        {"cut inside the last spot", Bytes(sound.begin(), sound.end() - 3)},
        {"a tail", concat_bytes(sound, bytes_of("after\n"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const check::FileCheck alone = figured(c.file, 0, 256);
        for (const std::size_t helpers : {2, 3, 8}) {
            for (const std::size_t batch_bytes : {256, 1024}) {
                SCOPED_TRACE(std::to_string(helpers) + " helpers, batches of " +
                             std::to_string(batch_bytes) + " bytes");
                expect_same_figures(figured(c.file, helpers, batch_bytes), alone);
            }
        }
    }
    // What the sound file holds, by its making: each first record within
    // its element, every element's records.
    const check::FileCheck shared = figured(sound, 3, 256);
    ASSERT_TRUE(shared.figures);
    const check::Figures& figures = *shared.figures;
    const ply::RecordLayout& layout = shared.figures_layout();
    const std::int64_t records[] = {400, 5, 300, 200};
    for (std::size_t e = 0; e < 4; ++e) {
        EXPECT_EQ(figures.element(layout, e).records, records[e]) << e;
    }
    EXPECT_EQ(figures.field(0).nan, 2u);
    EXPECT_EQ(figures.field(0).first_nan, 310);
    EXPECT_EQ(figures.field(1).first_infinite, 280);
    EXPECT_EQ(figures.field(2).first_infinite, 390);
    EXPECT_EQ(figures.field(5).values, 300u * 3 + 43);  // 43 quads
    // The spots' items: 300 of them, NaN first at 150, infinite at 170.
    EXPECT_EQ(figures.field(6).values, 300u);
    EXPECT_EQ(figures.field(6).first_nan, 150);
    EXPECT_EQ(figures.field(6).first_infinite, 170);
    EXPECT_EQ(figures.field(7).largest, 199);
    ASSERT_NE(figures.counts(5), nullptr);
    EXPECT_EQ(figures.counts(5)->quads, 43u);
}

// Batches' figures within 4 MiB: with the default batch sizes, two batches
// a helper and one more, as many as 2 MiB in flight hold (64 batches of
// 32 KiB at most).
TEST(TextBatchFigures, HelpersAreFewerAsEachBatchsFiguresGrow) {
    struct Case {
        const char* name;
        std::size_t helpers;
        std::size_t figures_bytes;
        std::size_t kept;
    };
    const Case cases[] = {
        {"small figures keep every helper", 8, 1000, 8},
        {"17 batches of 300,000 bytes are too many; 13 fit", 8, 300000, 6},
        {"5 batches of 800,000 bytes fit", 8, 800000, 2},
        {"not even 5 batches of 1,000,000 bytes", 8, 1000000, 0},
        {"64 batches, not 129, of 50,000 bytes", 64, 50000, 64},
        {"one helper is none", 1, 10, 0},
        {"none asked for", 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream::BatchedWalk batching;
        batching.helpers = c.helpers;
        const stream::BatchedWalk kept = check::with_room_for_figures(batching, c.figures_bytes);
        EXPECT_EQ(kept.helpers, c.kept);
        EXPECT_EQ(kept.batch_bytes, batching.batch_bytes);
        EXPECT_EQ(kept.bytes_in_flight, batching.bytes_in_flight);
    }
}

}  // namespace
}  // namespace plyswap::testing
