// The in-memory file system's size cap: a write that would take a file past
// it fails with ENOSPC, so a conversion that runs away meets a full disk and
// fails its own test.
#include <gtest/gtest.h>

#include <cerrno>

#include "window_tool/byte_path_model.h"
#include "window_tool/engine_harness.h"

namespace plyswap::testing {
namespace {

using platform::BoxAnswer;

TEST(SizeCap, AWritePastTheCapFailsWithNoSpaceAndWritesNothing) {
    MemoryFileSystem fs;
    fs.set_size_cap(10);
    auto opened = fs.open("f", platform::FileAccess::read_write);
    ASSERT_TRUE(opened.handle);
    auto& file = *opened.handle;
    const Bytes eight(8, 0xAB);
    const Bytes four(4, 0xCD);

    EXPECT_EQ(file.write_at(0, eight).count, 8);
    EXPECT_FALSE(fs.size_cap_reached());

    const platform::Transfer refused = file.write_at(8, four);
    EXPECT_EQ(refused.count, 0);
    EXPECT_EQ(refused.error, ENOSPC);
    EXPECT_TRUE(fs.size_cap_reached());
    EXPECT_EQ(fs.file("f"), eight);

    // Up to the cap, and over bytes already there, writes still work.
    EXPECT_EQ(file.write_at(8, Bytes(2, 0xCD)).count, 2);
    EXPECT_EQ(file.write_at(4, four).count, 4);
    EXPECT_EQ(fs.file("f"), (Bytes{0xAB, 0xAB, 0xAB, 0xAB, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD}));
}

TEST(SizeCap, ARunawayConversionMeetsAFullDisk) {
    // 2^24 vertices declared and 10 body bytes: every missing byte is written
    // as a zero, over 300 MB, unless the disk fills first.
    const std::string header =
        "ply\nformat binary_big_endian 1.0\ncomment\nelement vertex 16777216\n"
        "element face 1\nend_header\n";
    const Bytes body = {0x10, 0x11, 0x12, 0x13, 0x20, 0x21, 0x22, 0x23, 0x30, 0x31};
    constexpr std::size_t cap = 65536;

    // The output up to the cap: the header with the longer format line, the
    // first vertex from the body's bytes and zeros, then zero vertices.
    Bytes expected = bytes_of("ply\nformat binary_little_endian 1.0" + header.substr(32));
    const std::size_t header_out = expected.size();
    for (const std::uint8_t byte :
         Bytes{0x13, 0x12, 0x11, 0x10, 0x23, 0x22, 0x21, 0x20, 0, 0, 0x31, 0x30}) {
        expected.push_back(byte);
    }
    expected.resize(cap, 0);

    // The byte that does not fit, within its vertex: byte k of a 4-byte value
    // is put from cell 4 - k; bytes 16 to 18 are the 1-byte values.
    const std::size_t in_vertex = (cap - header_out) % 19;
    const failing_lines::Line line = in_vertex < 16 ? failing_lines::vertex_value_put[in_vertex % 4]
                                                    : failing_lines::vertex_byte_put;

    for (const bool blocks : {true, false}) {
        SCOPED_TRACE(blocks ? "blocks" : "byte by byte");
        EngineHarness engine;
        engine.options.block_transfers = blocks;
        engine.fs.set_size_cap(cap);
        engine.test.box.set_default_answer(BoxAnswer::no);
        EXPECT_THROW(engine.convert(concat_bytes(bytes_of(header), body)), ProgramParked);
        EXPECT_TRUE(engine.fs.size_cap_reached());
        EXPECT_EQ(engine.dialogs(),
                  std::vector<std::string>{"Unhandled Error #75|Line:" + std::to_string(line) +
                                           "\nPath/File access error\nContinue?"});
        EXPECT_EQ(engine.output(), expected);
    }
}

}  // namespace
}  // namespace plyswap::testing
