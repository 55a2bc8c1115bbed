// A file mapped to be read in place: its bytes as a read gives them, from
// where a partly read descriptor stood; and a file cut short meanwhile,
// whose pages past the cut fault: they read as zeros instead of ending the
// process, and the stream says it changed. A cut inside the last page
// faults nowhere, and only the size tells.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/descriptor_stream.h"

namespace plyswap::platform {
namespace {

constexpr std::size_t file_bytes = std::size_t{1} << 20;

// An unnamed file of bytes 0, 1, 2 ... (mod 251), its descriptor at 0.
int numbered_file() {
    char name[] = "/tmp/plyswap-mapping-XXXXXX";
    const int fd = ::mkstemp(name);
    ::unlink(name);
    std::vector<std::uint8_t> bytes(file_bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    }
    if (fd >= 0 && ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ::close(fd);
        return -1;
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

TEST(FileMapping, ViewsHoldWhatReadsGiveFromWhereTheDescriptorStood) {
    const int fd = numbered_file();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
    DescriptorInput in(fd);
    ASSERT_TRUE(in.maps());
    const std::span<const std::uint8_t> seen = in.view(5, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(seen.begin(), seen.end()),
              (std::vector<std::uint8_t>{1005 % 251, 1006 % 251, 1007 % 251}));
    // Fewer at the end, none past it.
    EXPECT_EQ(in.view(file_bytes - 1000 - 2, 10).size(), 2u);
    EXPECT_TRUE(in.view(file_bytes - 1000, 10).empty());
    // Let go, the pages are read again as they were.
    in.release(0, file_bytes);
    EXPECT_EQ(in.view(5, 1)[0], 1005 % 251);
    EXPECT_FALSE(in.changed());
    ::close(fd);
}

TEST(FileMapping, ACutFileReadsAsZerosPastTheCutAndSaysItChanged) {
    struct Case {
        const char* name;
        off_t cut;
        std::size_t read_at;  // a byte past the cut
    };
    const Case cases[] = {
        {"reads_past_the_cut_fault", 4096 * 3 + 100, 4096 * 7 + 9},
        {"a_cut_inside_the_last_page_faults_nowhere", file_bytes - 10, file_bytes - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = numbered_file();
        ASSERT_GE(fd, 0);
        DescriptorInput in(fd);
        ASSERT_TRUE(in.maps());
        const std::span<const std::uint8_t> whole = in.view(0, file_bytes);
        ASSERT_EQ(whole.size(), file_bytes);
        EXPECT_EQ(whole[c.read_at], c.read_at % 251);  // before the cut
        ASSERT_EQ(::ftruncate(fd, c.cut), 0);
        const volatile std::uint8_t* at = whole.data() + c.read_at;
        EXPECT_EQ(*at, 0);
        EXPECT_EQ(whole[static_cast<std::size_t>(c.cut) - 1], (c.cut - 1) % 251);
        EXPECT_TRUE(in.changed());
        ::close(fd);
    }
}

}  // namespace
}  // namespace plyswap::platform
