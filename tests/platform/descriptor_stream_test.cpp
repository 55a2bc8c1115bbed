// The input stream over a descriptor: a file already partly read (standard
// input redirected after another command took its first bytes) is read,
// read at offsets and rewound from where its descriptor stood, not from the
// file's start; a pipe has no offsets.
#include "platform/descriptor_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace plyswap::platform {
namespace {

std::vector<std::uint8_t> take(InputStream& in, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    const Transfer read = in.read(bytes);
    bytes.resize(static_cast<std::size_t>(read.count));
    return bytes;
}

TEST(DescriptorInput, CountsOffsetsFromWhereTheDescriptorStood) {
    char name[] = "/tmp/plyswap-descriptor-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    std::array<std::uint8_t, 100> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), 100);
    ASSERT_EQ(::lseek(fd, 10, SEEK_SET), 10);

    DescriptorInput in(fd);
    EXPECT_TRUE(in.reads_at_offsets());
    EXPECT_EQ(take(in, 3), (std::vector<std::uint8_t>{10, 11, 12}));
    std::array<std::uint8_t, 4> at{};
    const Transfer read = in.read_at(5, at);
    EXPECT_EQ(read.count, 4);
    EXPECT_EQ(at, (std::array<std::uint8_t, 4>{15, 16, 17, 18}));
    // Reading at an offset leaves where read() goes on.
    EXPECT_EQ(take(in, 1), (std::vector<std::uint8_t>{13}));
    // Past the end: what is there, then nothing.
    EXPECT_EQ(in.read_at(88, at).count, 2);
    EXPECT_EQ(in.read_at(95, at).count, 0);
    ASSERT_TRUE(in.rewind_to(0));
    EXPECT_EQ(take(in, 2), (std::vector<std::uint8_t>{10, 11}));
    ::close(fd);
}

TEST(DescriptorInput, APipeHasNoOffsets) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "ply", 3), 3);
    DescriptorInput in(ends[0]);
    EXPECT_FALSE(in.reads_at_offsets());
    std::array<std::uint8_t, 3> at{};
    EXPECT_EQ(in.read_at(0, at).error, ESPIPE);
    EXPECT_FALSE(in.rewind_to(0));
    EXPECT_EQ(take(in, 3), (std::vector<std::uint8_t>{'p', 'l', 'y'}));
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace
}  // namespace plyswap::platform
