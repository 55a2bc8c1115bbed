// A header in memory followed by a file's body: read in pieces of every
// size, so that a CR before an LF falls at a piece's end too, with the body
// taken from an offset, up to an end, and its CRs before LFs left out.
#include <gtest/gtest.h>

#include <string>

#include "stream/spliced_input.h"
#include "support/memory_streams.h"

namespace plyswap::stream {
namespace {

std::string read_all(SplicedInput& input, std::size_t piece) {
    std::string text;
    std::vector<std::uint8_t> buffer(piece);
    for (;;) {
        const platform::Transfer got = input.read(buffer);
        EXPECT_EQ(got.error, 0);
        if (got.count <= 0) {
            return text;
        }
        text.append(reinterpret_cast<const char*>(buffer.data()),
                    static_cast<std::size_t>(got.count));
    }
}

TEST(SplicedInput, GivesTheHeaderThenTheBodyAsAsked) {
    const std::string file = "OLD HEADER\n\r\nab\r\r\ncd\r\n\r\nef\r";
    testing::MemoryInput source(testing::Bytes(file.begin(), file.end()));
    struct Case {
        Splice splice;
        std::string expected;
    };
    const Case cases[] = {
        {{"HEAD\n", 11, std::nullopt, false}, "HEAD\n\r\nab\r\r\ncd\r\n\r\nef\r"},
        {{"HEAD\n", 11, std::nullopt, true}, "HEAD\n\nab\r\ncd\n\nef\r"},
        {{"", 13, 21, true}, "ab\r\ncd\r"},  // so is the LF after the last CR
        {{"H", 11, 12, true}, "H\r"},        // the LF after it is past the end
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {1, 2, 3, 7, 64}) {
            SCOPED_TRACE(c.expected + " in pieces of " + std::to_string(piece));
            SplicedInput input(source, c.splice);
            EXPECT_EQ(read_all(input, piece), c.expected);
            ASSERT_TRUE(input.rewind_to(0));
            EXPECT_EQ(read_all(input, piece), c.expected);
            EXPECT_FALSE(input.rewind_to(3));
        }
    }
}

}  // namespace
}  // namespace plyswap::stream
