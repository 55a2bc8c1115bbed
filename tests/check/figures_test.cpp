// The figures of small files worked out by hand, each file written as ASCII
// and as binary of both byte orders, and read every way the checker reads
// one: in pieces on two threads (pieces large enough for the vector loops,
// and small ones), by the walk alone, from a pipe, and text in batches of a
// few lines on three helpers. Every way must give the same figures: the
// smallest, largest and mean of the finite values of each property, how
// many are NaN and how many infinite and where each kind first shows, each
// list's counts, each element's records and bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "check/file_check.h"
#include "support/memory_streams.h"
#include "support/typed_ply.h"

namespace plyswap::testing {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

struct Reading {
    const char* name;
    bool file = true;  // read at offsets; false: a pipe
    std::size_t piece_bytes = 0;
    std::size_t text_batch_bytes = 0;  // on three helpers; 0: as the check is asked by default
};

const Reading readings[] = {
    {"pieces of 4 KiB", true, 4096},
    {"pieces of 64 bytes", true, 64},
    {"the walk alone", true, 0},
    {"a pipe", false, 4096},
    {"text in batches of 256 bytes", true, 4096, 256},
};

check::FileCheck figured(const Bytes& bytes, const Reading& reading) {
    MemoryInput in(bytes, {.piece = 7, .rewindable = reading.file});
    check::CheckOptions options;
    options.buffer_bytes = 4096;
    options.uniform.piece_bytes = reading.piece_bytes;
    options.uniform.threads = 2;
    options.figures = true;
    if (reading.text_batch_bytes > 0) {
        options.text.helpers = 3;
        options.text.batch_bytes = reading.text_batch_bytes;
    }
    return check::check_file(in, options);
}

check::ElementFigures element_of(const check::FileCheck& check, std::size_t element) {
    return check.figures->element(check.figures_layout(), element);
}

struct Expected {
    std::uint64_t values;
    double smallest;
    double largest;
    double mean;
    std::uint64_t nan = 0;
    std::int64_t first_nan = -1;
    std::uint64_t infinite = 0;
    std::int64_t first_infinite = -1;
};

struct ExpectedCounts {
    std::uint64_t lists;
    std::int64_t smallest;
    std::int64_t largest;
    std::uint64_t triangles;
    std::uint64_t quads;
    std::uint64_t others;
};

void expect_values(const check::ValueFigures& got, const Expected& want) {
    EXPECT_EQ(got.values, want.values);
    if (want.values > want.nan + want.infinite) {
        EXPECT_EQ(got.smallest, want.smallest);
        EXPECT_EQ(got.largest, want.largest);
        EXPECT_DOUBLE_EQ(got.sum / static_cast<double>(got.finite()), want.mean);
    }
    EXPECT_EQ(got.nan, want.nan);
    EXPECT_EQ(got.first_nan, want.first_nan);
    EXPECT_EQ(got.infinite, want.infinite);
    EXPECT_EQ(got.first_infinite, want.first_infinite);
}

void expect_counts(const check::CountFigures* got, const ExpectedCounts& want) {
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->lists, want.lists);
    EXPECT_EQ(got->smallest, want.smallest);
    EXPECT_EQ(got->largest, want.largest);
    EXPECT_EQ(got->triangles, want.triangles);
    EXPECT_EQ(got->quads, want.quads);
    EXPECT_EQ(got->others, want.others);
}

// Forty points of every type: four floats side by side (a run for the
// vector loops), a double, three uchar colours, then one of each integer
// type. x has NaN at records 7 and 30; z is infinite at 12 and -infinite
// at 20; d is NaN at 3.
std::vector<TypedElement> points() {
    TypedElement vertex{"vertex",
                        {{"float", "x"},
                         {"float", "y"},
                         {"float", "z"},
                         {"float", "w"},
                         {"double", "d"},
                         {"uchar", "red"},
                         {"uchar", "green"},
                         {"uchar", "blue"},
                         {"char", "c"},
                         {"short", "s"},
                         {"ushort", "us"},
                         {"int", "i"},
                         {"uint", "u"}},
                        {}};
    for (int r = 0; r < 40; ++r) {
        const double x = r == 7 || r == 30 ? nan_value : r;
        const double z = r == 12 ? inf_value : r == 20 ? -inf_value : 1;
        const double d = r == 3 ? nan_value : r * 0.25;
        vertex.records.push_back({x, -(r + 1) * 0.5, z, 2.5, d, double(r), double(255 - r), 7,
                                  double(r - 20), -500.0 * r, double(65535 - r), -100000.0 * r,
                                  4294967295.0 - r});
    }
    return {vertex};
}

TEST(Figures, PointsOfEveryTypeEveryEncodingAndReading) {
    for (const NamedEncoding& encoding : every_encoding) {
        const Bytes bytes = typed_ply(points(), encoding.encoding);
        for (const Reading& reading : readings) {
            SCOPED_TRACE(std::string(encoding.name) + ", " + reading.name);
            const check::FileCheck check = figured(bytes, reading);
            ASSERT_TRUE(check.figures);
            const check::Figures& figures = *check.figures;
            EXPECT_EQ(element_of(check, 0).records, 40);
            if (encoding.encoding != ply::Encoding::ascii) {
                // 4 floats, a double, 3 + 1 bytes, 2 + 2 shorts, 4 + 4 ints.
                EXPECT_EQ(element_of(check, 0).smallest_bytes, 16u + 8 + 3 + 1 + 2 + 2 + 4 + 4);
                EXPECT_EQ(element_of(check, 0).largest_bytes, 40u);
            }
            // x: 38 finite values, 0 to 39 without 7 and 30: (780 - 37) / 38.
            expect_values(figures.field(0), {40, 0, 39, 743.0 / 38, 2, 7});
            // y: -0.5 to -20, a mean of -(1 + ... + 40) / 2 / 40.
            expect_values(figures.field(1), {40, -20, -0.5, -10.25});
            expect_values(figures.field(2), {40, 1, 1, 1, 0, -1, 2, 12});
            expect_values(figures.field(3), {40, 2.5, 2.5, 2.5});
            // d: r / 4 but for record 3: (780 - 3) / 4 over 39.
            expect_values(figures.field(4), {40, 0, 9.75, 777.0 / 4 / 39, 1, 3});
            expect_values(figures.field(5), {40, 0, 39, 19.5});
            expect_values(figures.field(6), {40, 216, 255, 235.5});
            expect_values(figures.field(7), {40, 7, 7, 7});
            expect_values(figures.field(8), {40, -20, 19, -0.5});
            expect_values(figures.field(9), {40, -19500, 0, -9750});
            expect_values(figures.field(10), {40, 65496, 65535, 65515.5});
            expect_values(figures.field(11), {40, -3900000, 0, -1950000});
            expect_values(figures.field(12), {40, 4294967256.0, 4294967295.0, 4294967275.5});
        }
    }
}

// Five vertices, then 42 faces: triangles but for a quad at record 30 and
// a pentagon at 31, so that the pieces stop there and the walk goes on;
// each face's indices 0, 1, 2 (and 3, and 4), then a uchar that is the
// record's number modulo 2.
std::vector<TypedElement> mesh() {
    TypedElement vertex{"vertex", {{"float", "x"}}, {}};
    for (int v = 0; v < 5; ++v) {
        vertex.records.push_back({double(v)});
    }
    TypedElement face{"face", {{"int", "vertex_indices", "uchar"}, {"uchar", "kind"}}, {}};
    for (int f = 0; f < 42; ++f) {
        const double kind = f % 2;
        if (f == 30) {
            face.records.push_back({4, 0, 1, 2, 3, kind});
        } else if (f == 31) {
            face.records.push_back({5, 0, 1, 2, 3, 4, kind});
        } else {
            face.records.push_back({3, 0, 1, 2, kind});
        }
    }
    return {vertex, face};
}

TEST(Figures, FacesOfMixedCountsEveryEncodingAndReading) {
    for (const NamedEncoding& encoding : every_encoding) {
        const Bytes bytes = typed_ply(mesh(), encoding.encoding);
        for (const Reading& reading : readings) {
            SCOPED_TRACE(std::string(encoding.name) + ", " + reading.name);
            const check::FileCheck check = figured(bytes, reading);
            ASSERT_TRUE(check.figures);
            const check::Figures& figures = *check.figures;
            EXPECT_EQ(element_of(check, 1).records, 42);
            if (encoding.encoding != ply::Encoding::ascii) {
                EXPECT_EQ(element_of(check, 1).smallest_bytes, 1u + 12 + 1);
                EXPECT_EQ(element_of(check, 1).largest_bytes, 1u + 20 + 1);
            }
            expect_counts(figures.counts(1), {42, 3, 5, 40, 1, 1});
            // 40 triangles of 0 1 2, a quad of 0 1 2 3, a pentagon of 0 to 4:
            // 129 indices summing to 120 + 6 + 10.
            expect_values(figures.field(1), {129, 0, 4, 136.0 / 129});
            expect_values(figures.field(2), {42, 0, 1, 0.5});
            EXPECT_EQ(figures.counts(0), nullptr);
            EXPECT_EQ(figures.counts(2), nullptr);
        }
    }
}

// Counts of a signed type, one negative (read as no items); an element of
// no properties, whose records are all there; lists of 0 to 2 items.
std::vector<TypedElement> odd_lists() {
    TypedElement info{"info", {}, {{}, {}, {}}};
    TypedElement poly{"poly", {{"uint", "idx", "char"}}, {{2, 7, 8}, {-1}, {0}, {1, 9}}};
    return {info, poly};
}

TEST(Figures, NegativeCountsAndElementsOfNoPropertiesEveryEncodingAndReading) {
    for (const NamedEncoding& encoding : every_encoding) {
        const Bytes bytes = typed_ply(odd_lists(), encoding.encoding);
        for (const Reading& reading : readings) {
            SCOPED_TRACE(std::string(encoding.name) + ", " + reading.name);
            const check::FileCheck check = figured(bytes, reading);
            ASSERT_TRUE(check.figures);
            const check::Figures& figures = *check.figures;
            EXPECT_EQ(element_of(check, 0).records, 3);
            EXPECT_EQ(element_of(check, 1).records, 4);
            if (encoding.encoding != ply::Encoding::ascii) {
                EXPECT_EQ(element_of(check, 1).smallest_bytes, 1u);
                EXPECT_EQ(element_of(check, 1).largest_bytes, 9u);
            }
            expect_counts(figures.counts(0), {4, -1, 2, 0, 0, 4});
            expect_values(figures.field(0), {3, 7, 9, 8});
        }
    }
}

// A binary body cut inside the third of four records: two are read
// whole; the values read count, the cut record's first too.
TEST(Figures, ABodyCutShortHasTheRecordsReadWhole) {
    std::vector<TypedElement> cut{
        {"vertex", {{"float", "x"}, {"float", "y"}}, {{1, 2}, {3, 4}, {5}}, 4}};
    for (const NamedEncoding& encoding : every_encoding) {
        if (encoding.encoding == ply::Encoding::ascii) {
            continue;  // text cut inside a line is a value at fault, not an early end
        }
        const Bytes bytes = typed_ply(cut, encoding.encoding);
        for (const Reading& reading : readings) {
            SCOPED_TRACE(std::string(encoding.name) + ", " + reading.name);
            const check::FileCheck check = figured(bytes, reading);
            ASSERT_TRUE(check.figures);
            EXPECT_EQ(element_of(check, 0).records, 2);
            expect_values(check.figures->field(0), {3, 1, 5, 3});
            expect_values(check.figures->field(1), {2, 2, 4, 3});
        }
    }
}

// Many pieces on two threads, a face of another count late in the file:
// every piece before it figured once, none after it (the walk figures
// those), however the threads' pieces finish.
TEST(Figures, PiecesAfterTheFirstThatFailsAreNotCountedTwice) {
    TypedElement vertex{"vertex", {{"float", "x"}}, {{0}, {1}, {2}}};
    TypedElement face{"face", {{"int", "vertex_indices", "uchar"}}, {}};
    for (int f = 0; f < 3000; ++f) {
        face.records.push_back(f == 2500 ? std::vector<double>{4, 0, 1, 2, 2}
                                         : std::vector<double>{3, 0, 1, 2});
    }
    const Bytes bytes = typed_ply({vertex, face}, ply::Encoding::binary_little_endian);
    for (const unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        for (int round = 0; round < 20; ++round) {
            MemoryInput in(bytes);
            check::CheckOptions options;
            options.uniform.piece_bytes = 52;  // four triangles
            options.uniform.threads = threads;
            options.figures = true;
            const check::FileCheck check = check::check_file(in, options);
            ASSERT_TRUE(check.figures);
            EXPECT_EQ(element_of(check, 1).records, 3000);
            expect_counts(check.figures->counts(1), {3000, 3, 4, 2999, 1, 0});
            expect_values(check.figures->field(1), {9001, 0, 2, 9002.0 / 9001});
        }
    }
}

}  // namespace
}  // namespace plyswap::testing
