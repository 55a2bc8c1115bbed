// Single-byte transfers on the real file system.
#include <gtest/gtest.h>
#include <unistd.h>

#include "files/channels.h"
#include "platform/posix_file.h"
#include "support/fake_platform.h"
#include "support/temp_folder.h"

namespace plyswap::files {
namespace {

using testing::read_file;
using testing::write_file;

class ChannelTransferTest : public ::testing::Test {
protected:
    std::uint32_t pending() const { return rig_.runtime.flags().pending_error.load(); }

    std::uint8_t get(std::int32_t channel, std::int64_t position) {
        // Preset to something other than zero, so a result of 0 proves that get_byte stored it
        // rather than left the cell alone.
        std::uint8_t cell = 0x2A;
        channels_.get_byte(channel, position, cell);
        return cell;
    }

    testing::TempFolder folder_;
    testing::TestRuntime rig_;
    platform::PosixFileSystem file_system_;
    // Built from the two members above, so it must stay declared after them: members are
    // initialised in declaration order and destroyed in reverse.
    Channels channels_{file_system_, rig_.runtime};
};

// Positions count from 1, so 3 is the last byte of "ABC" and 4 the first past the end. Reading
// there raises no error. past_end follows the latest read: true after position 4, false again
// after position 1.
TEST_F(ChannelTransferTest, ReadingAtOrPastTheEndGivesZeroAndSetsPastEnd) {
    write_file(folder_ / "data", "ABC");
    channels_.open_channel(folder_ / "data", 12);

    EXPECT_EQ(get(12, 3), 'C');
    EXPECT_FALSE(channels_.past_end(12));
    EXPECT_EQ(get(12, 4), 0);
    EXPECT_TRUE(channels_.past_end(12));
    EXPECT_EQ(get(12, 1'000'000'000'000), 0);
    EXPECT_TRUE(channels_.past_end(12));
    EXPECT_EQ(get(12, 1), 'A');
    EXPECT_FALSE(channels_.past_end(12));

    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(read_file(folder_ / "data"), "ABC");
}

TEST_F(ChannelTransferTest, OpeningANewNameCreatesAnEmptyFile) {
    channels_.open_channel(folder_ / "fresh", 12);

    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(::access((folder_ / "fresh").c_str(), F_OK), 0);
    EXPECT_EQ(get(12, 1), 0);
    EXPECT_TRUE(channels_.past_end(12));
    EXPECT_EQ(read_file(folder_ / "fresh"), "");
}

TEST_F(ChannelTransferTest, WritesOverwriteInsideGrowAtTheEndAndNeverTruncate) {
    write_file(folder_ / "out", "ABCDEF");
    channels_.open_channel(folder_ / "out", 13);

    channels_.put_byte(13, 2, std::uint8_t{'x'});
    EXPECT_EQ(read_file(folder_ / "out"), "AxCDEF");
    // Six bytes are there, so position 7 is the first behind them and the file grows by one. It is
    // read back while the channel is still open, so a byte may not wait for the close to reach the
    // file.
    channels_.put_byte(13, 7, std::uint8_t{'y'});
    EXPECT_EQ(read_file(folder_ / "out"), "AxCDEFy");
    EXPECT_EQ(pending(), 0u);
}

TEST_F(ChannelTransferTest, SameFileOnTwoChannelsSeesEachOthersBytesAtOnce) {
    write_file(folder_ / "both", "ABC");
    channels_.open_channel(folder_ / "both", 12);
    channels_.open_channel(folder_ / "both", 13);
    ASSERT_EQ(pending(), 0u);
    EXPECT_EQ(channels_.identity(12), channels_.identity(13));

    // Channel 12 meets the end before 13 writes there. The 'Z' must still be seen afterwards, so a
    // channel may not remember an earlier end or earlier bytes.
    EXPECT_EQ(get(12, 4), 0);
    channels_.put_byte(13, 4, std::uint8_t{'Z'});
    EXPECT_EQ(get(12, 4), 'Z');
    channels_.put_byte(13, 1, std::uint8_t{'a'});
    EXPECT_EQ(get(12, 1), 'a');
}

TEST_F(ChannelTransferTest, ClosedChannelCanBeOpenedAgainOnAnotherFile) {
    write_file(folder_ / "one", "1");
    write_file(folder_ / "two", "2");
    channels_.open_channel(folder_ / "one", 12);
    channels_.close_channel(12);
    EXPECT_FALSE(channels_.is_open(12));

    channels_.open_channel(folder_ / "two", 12);
    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(get(12, 1), '2');
}

}  // namespace
}  // namespace plyswap::files
