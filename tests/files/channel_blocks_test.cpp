// Block transfers: one request each, zeros and past end beyond the file's
// end, and failures given back as the codes the single-byte transfers raise,
// without raising them.
#include <gtest/gtest.h>

#include <cerrno>

#include "files/channels.h"
#include "support/fake_platform.h"
#include "support/memory_file_system.h"

namespace plyswap::files {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::Fault;
using testing::FileOperation;

// Members are built in declaration order, so files and test exist before channels is made from
// them, and they outlive it. The constructor body runs after that, which lets it store the file
// and then open it on channel 1 for each test that makes a rig.
struct BlockRig {
    BlockRig() {
        files.set_file("f", bytes_of("abcdef"));
        channels.open_channel("f", 1);
    }
    testing::MemoryFileSystem files;
    testing::TestRuntime test;
    Channels channels{files, test.runtime};
};

TEST(ChannelBlocks, ReadGivesWhatExistsAndZerosPastTheEnd) {
    BlockRig rig;
    Bytes buffer(8, 0xEE);
    // The rig's own open is already in the log, so the request count is compared as a difference.
    const auto operations_before = rig.files.operations().size();
    // Positions count from 1: position 4 is offset 3, leaving "def" of the six bytes. The other
    // five of the eight asked for must come back as zeros, and the 0xEE filling shows that they
    // were really written.
    const auto read = rig.channels.get_block(1, 4, buffer);
    EXPECT_EQ(read.count, 3);
    EXPECT_EQ(read.error_code, 0);
    EXPECT_EQ(buffer, (Bytes{'d', 'e', 'f', 0, 0, 0, 0, 0}));
    EXPECT_TRUE(rig.channels.past_end(1));
    EXPECT_EQ(rig.files.operations().size(), operations_before + 1);

    // Six bytes from position 1 end exactly at the file's end, which does not count as past it.
    // The flag set by the read before must also be cleared again.
    Bytes whole(6);
    EXPECT_EQ(rig.channels.get_block(1, 1, whole).count, 6);
    EXPECT_FALSE(rig.channels.past_end(1));
}

TEST(ChannelBlocks, WriteGoesAtItsPositionAndExtendsTheFile) {
    BlockRig rig;
    // Position 5 is offset 4, so X and Y replace "ef" while Z and W lengthen the file from six
    // bytes to eight.
    const auto written = rig.channels.put_block(1, 5, bytes_of("XYZW"));
    EXPECT_EQ(written.count, 4);
    EXPECT_EQ(written.error_code, 0);
    EXPECT_EQ(rig.files.file("f"), bytes_of("abcdXYZW"));
}

TEST(ChannelBlocks, FailuresComeBackAsCodesWithoutBeingRaised) {
    struct Case {
        const char* name;
        FileOperation::Kind kind;
        Fault fault;
        std::int32_t code;
        std::int64_t count;
    };
    // A fault is an errno and a byte count. The short write has no errno and takes two of four
    // bytes, so it reports code 75 together with the count 2.
    const std::vector<Case> cases = {
        {"read EIO", FileOperation::Kind::read, {EIO, 0}, 75, 0},
        {"read EACCES", FileOperation::Kind::read, {EACCES, 0}, 70, 0},
        {"read EINVAL", FileOperation::Kind::read, {EINVAL, 0}, 54, 0},
        {"write ENOSPC", FileOperation::Kind::write, {ENOSPC, 0}, 75, 0},
        {"write EAGAIN", FileOperation::Kind::write, {EAGAIN, 0}, 70, 0},
        {"short write", FileOperation::Kind::write, {0, 2}, 75, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlockRig rig;
        // Set after the rig has opened its channel, and limited to the kind under test.
        rig.files.set_fault_rule([&](const FileOperation& op) -> std::optional<Fault> {
            return op.kind == c.kind ? std::optional<Fault>(c.fault) : std::nullopt;
        });
        Bytes buffer(4, 0xEE);
        const auto result = c.kind == FileOperation::Kind::read
                                ? rig.channels.get_block(1, 1, buffer)
                                : rig.channels.put_block(1, 1, bytes_of("WXYZ"));
        EXPECT_EQ(result.error_code, c.code);
        EXPECT_EQ(result.count, c.count);
        // The code travels only in the result. The single-byte transfers would leave it in this
        // flag instead.
        EXPECT_EQ(rig.test.runtime.flags().pending_error.load(), 0u);
    }
}

TEST(ChannelBlocks, ChecksBeforeAnyRequestGiveTheirCodes) {
    BlockRig rig;
    Bytes buffer(2);
    EXPECT_EQ(rig.channels.get_block(2, 1, buffer).error_code, 52);  // not open
    EXPECT_EQ(rig.channels.get_block(1, 0, buffer).error_code, 63);  // position 0
    EXPECT_EQ(rig.channels.put_block(1, -5, buffer).error_code, 63);
    // While an error is pending, nothing happens at all.
    rig.test.runtime.raise_error(53);
    const auto before = rig.files.operations().size();
    // Channel 1 is open and position 1 is valid, so only the pending error can hold this write
    // back.
    EXPECT_EQ(rig.channels.put_block(1, 1, bytes_of("zz")).count, 0);
    EXPECT_EQ(rig.files.operations().size(), before);
    EXPECT_EQ(rig.files.file("f"), bytes_of("abcdef"));
}

}  // namespace
}  // namespace plyswap::files
