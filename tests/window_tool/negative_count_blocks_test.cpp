// A negative list count met by the block path: records of one signed-count
// list, the first (and one in a later block, read ahead) counted below zero,
// over several blocks. Each negative count is written as it is and stands
// for no items, so the records after it keep their places.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/declared_ply.h"
#include "window_tool/engine_harness.h"

namespace plyswap::testing {
namespace {

ByteOrder other(ByteOrder order) {
    return order == ByteOrder::big ? ByteOrder::little : ByteOrder::big;
}

// Where two byte strings first differ: a failure message, not a dump of
// megabytes.
std::string first_difference(const Bytes& a, const Bytes& b) {
    const auto [at_a, at_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return "first difference at byte " + std::to_string(at_a - a.begin()) + " of " +
           std::to_string(a.size()) + " and " + std::to_string(b.size());
}

TEST(NegativeCountBlocks, ANegativeCountInTheBlockPathMeansNoItems) {
    struct Case {
        const char* count_type;
        const char* item_type;
        std::uint64_t negative;
    };
    // Items of 1 and 2 bytes counted by bytes and shorts: read as unsigned,
    // each of these counts would still lie within a block.
    const Case cases[] = {
        {"char", "uchar", 0xFF},    {"int8", "ushort", 0x80},      {"short", "int", 0xFFFE},
        {"int16", "float", 0x8000}, {"int", "double", 0x80000000}, {"int32", "uint", 0xFFFFFFFF},
    };
    const window_tool::ConversionOptions defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("list ") + c.count_type + " " + c.item_type);
        const std::size_t record_bytes = type_bytes(c.count_type) + 12 * type_bytes(c.item_type);
        const std::size_t records = 7 * defaults.block_bytes / 2 / record_bytes;
        std::uint64_t next = 1;
        PlyFile file;
        // Runs of equal counts broken now and then.
        file.elements.push_back(make_element("face", {{c.item_type, "v", c.count_type}}, records,
                                             {12, 12, 12, 7}, next));
        file.elements[0].records.front()[0] = {c.negative};
        file.elements[0].records[records / 2][0] = {c.negative};
        for (const ByteOrder from : {ByteOrder::big, ByteOrder::little}) {
            SCOPED_TRACE(from == ByteOrder::big ? "from big" : "from little");
            const Bytes input = encode_declared(file, from);
            ASSERT_GT(input.size(), 3 * defaults.block_bytes);
            EngineHarness engine;
            const auto report = engine.convert(input);
            EXPECT_EQ(rows_of(report),
                      std::vector<std::string>{"WARNING: NEGATIVE LIST COUNT READ AS ZERO"});
            const Bytes expected = encode_declared(file, other(from));
            EXPECT_TRUE(engine.output() == expected) << first_difference(engine.output(), expected);
        }
    }
}

}  // namespace
}  // namespace plyswap::testing
