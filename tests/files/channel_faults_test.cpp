// Channels over the in-memory file system: injected failures of each file
// call, the requests the channels make, and the checks that come before any.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ostream>

#include "files/channels.h"
#include "support/fake_platform.h"
#include "support/memory_file_system.h"

namespace plyswap::files {
namespace {

using platform::FileAccess;
using testing::bytes_of;
using testing::Fault;
using testing::FileOperation;

// Differs from zero and from the file contents used below, so a test can tell a cell left alone
// from one given a file byte or the zero of a read past the end.
constexpr std::uint8_t untouched = 0x2A;

// GoogleTest makes a new fixture for each test, so the files, the log of operations and the
// pending error start afresh. Tests inject faults through fail() and then look at the pending code
// and the logged requests.
class ChannelFaultTest : public ::testing::Test {
protected:
    std::uint32_t pending() const { return rig_.runtime.flags().pending_error.load(); }
    // Needed between steps that each expect an error: while one is pending the channels ignore
    // further calls, and the next check would see the old code.
    void clear_error() { rig_.runtime.flags().pending_error.store(0); }
    // The log includes requests that were made to fail, so this counts attempts rather than
    // successes.
    std::size_t count(FileOperation::Kind kind) const {
        std::size_t n = 0;
        for (const auto& operation : files_.operations()) {
            n += operation.kind == kind ? 1 : 0;
        }
        return n;
    }
    // Fails every request of this kind with the fault.
    void fail(FileOperation::Kind kind, Fault fault) {
        // Captures by value, because the rule is called long after this function's parameters are
        // gone.
        files_.set_fault_rule([kind, fault](const FileOperation& operation) {
            return operation.kind == kind ? std::optional<Fault>(fault) : std::nullopt;
        });
    }

    // The channels are built from the two members above them, so this order must stay: files and
    // runtime are constructed first and destroyed last.
    testing::MemoryFileSystem files_;
    testing::TestRuntime rig_;
    Channels channels_{files_, rig_.runtime};
};

struct TransferFaultCase {
    const char* label;
    FileOperation::Kind kind;
    Fault fault;
    std::uint32_t expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the raw
// bytes of the row.
void PrintTo(const TransferFaultCase& row, std::ostream* out) {
    *out << row.label;
}

class TransferFaultTest : public ChannelFaultTest,
                          public ::testing::WithParamInterface<TransferFaultCase> {};

// Runs once per row below. The read or write is chosen by the row's kind, and the same checks
// follow for both.
TEST_P(TransferFaultTest, FailedTransferRaisesItsCodeAndChangesNothing) {
    files_.set_file("data", bytes_of("ABC"));
    channels_.open_channel("data", 12);
    // Stop here if the open failed: with an error already pending the transfer would not be tried,
    // and the checks below would say nothing about the fault.
    ASSERT_EQ(pending(), 0u);
    fail(GetParam().kind, GetParam().fault);
    std::uint8_t cell = untouched;

    if (GetParam().kind == FileOperation::Kind::read) {
        channels_.get_byte(12, 2, cell);
    } else {
        channels_.put_byte(12, 2, std::uint8_t{'x'});
    }

    EXPECT_EQ(pending(), GetParam().expected);
    // One request even for EAGAIN: a failed transfer is not retried.
    EXPECT_EQ(count(GetParam().kind), 1u);
    EXPECT_EQ(cell, untouched);
    EXPECT_EQ(files_.file("data"), bytes_of("ABC"));
    // A failed transfer does not close its channel, so the program can go on using it.
    EXPECT_TRUE(channels_.is_open(12));
}

// Device and space errors give 75, permission errors and EAGAIN give 70, EINVAL and EOVERFLOW give
// 54. A write that takes no byte without an errno is still an error, 75. The labels become test
// names, so they hold only letters.
INSTANTIATE_TEST_SUITE_P(
    InjectedFailures, TransferFaultTest,
    ::testing::Values(TransferFaultCase{"ReadEIO", FileOperation::Kind::read, {EIO, 0}, 75},
                      TransferFaultCase{"ReadEACCES", FileOperation::Kind::read, {EACCES, 0}, 70},
                      TransferFaultCase{"ReadEAGAIN", FileOperation::Kind::read, {EAGAIN, 0}, 70},
                      TransferFaultCase{"ReadEINVAL", FileOperation::Kind::read, {EINVAL, 0}, 54},
                      TransferFaultCase{
                          "ReadEOVERFLOW", FileOperation::Kind::read, {EOVERFLOW, 0}, 54},
                      TransferFaultCase{"WriteEIO", FileOperation::Kind::write, {EIO, 0}, 75},
                      TransferFaultCase{"WriteENOSPC", FileOperation::Kind::write, {ENOSPC, 0}, 75},
                      TransferFaultCase{"WriteEFBIG", FileOperation::Kind::write, {EFBIG, 0}, 75},
                      TransferFaultCase{"WriteEPERM", FileOperation::Kind::write, {EPERM, 0}, 70},
                      TransferFaultCase{"WriteEACCES", FileOperation::Kind::write, {EACCES, 0}, 70},
                      TransferFaultCase{"WriteEINVAL", FileOperation::Kind::write, {EINVAL, 0}, 54},
                      TransferFaultCase{"WriteShort", FileOperation::Kind::write, {0, 0}, 75}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ChannelFaultTest, ShortReadIsTheEndOfTheFileNotAnError) {
    files_.set_file("data", bytes_of("ABC"));
    channels_.open_channel("data", 12);
    // The same fault that makes a write fail with 75: no errno and no byte moved. For a read it
    // means the end of the file, even though position 2 lies inside the three bytes stored.
    fail(FileOperation::Kind::read, {0, 0});
    std::uint8_t cell = untouched;

    channels_.get_byte(12, 2, cell);

    EXPECT_EQ(pending(), 0u);
    // Zero rather than the untouched value: a read at the end does write the cell, unlike a read
    // that fails.
    EXPECT_EQ(cell, 0);
    EXPECT_TRUE(channels_.past_end(12));
}

struct OpenFaultCase {
    int error;
    std::uint32_t expected;
};

class OpenFaultTest : public ChannelFaultTest,
                      public ::testing::WithParamInterface<OpenFaultCase> {};

// The same errno meets each try, so this fixes the order of the tries and the code for each errno.
// Which try decides when they differ is checked further down.
TEST_P(OpenFaultTest, TriesThreeWaysThenRaisesTheCodeOfTheRefusal) {
    fail(FileOperation::Kind::open, {GetParam().error, 0});

    channels_.open_channel("data", 12);

    EXPECT_EQ(pending(), GetParam().expected);
    EXPECT_FALSE(channels_.is_open(12));
    // An assertion, not an expectation, because the lines below index the three entries.
    ASSERT_EQ(files_.operations().size(), 3u);
    EXPECT_EQ(files_.operations()[0].access, FileAccess::read_write);
    EXPECT_EQ(files_.operations()[1].access, FileAccess::read_only);
    EXPECT_EQ(files_.operations()[2].access, FileAccess::write_only);
}

// The test names come from strerrorname_np, a glibc function that returns null for a number it
// does not know, so each row needs an errno that glibc can name.
INSTANTIATE_TEST_SUITE_P(
    Errnos, OpenFaultTest,
    ::testing::Values(OpenFaultCase{ENOENT, 76}, OpenFaultCase{ENOTDIR, 76},
                      OpenFaultCase{EACCES, 70}, OpenFaultCase{EPERM, 70}, OpenFaultCase{EROFS, 70},
                      OpenFaultCase{ETXTBSY, 70}, OpenFaultCase{EISDIR, 70},
                      OpenFaultCase{EAGAIN, 70}, OpenFaultCase{EBUSY, 70}, OpenFaultCase{ENXIO, 68},
                      OpenFaultCase{ENODEV, 68}, OpenFaultCase{ENOMEDIUM, 68},
                      OpenFaultCase{EMFILE, 53}, OpenFaultCase{ENFILE, 53}, OpenFaultCase{EIO, 53},
                      OpenFaultCase{ENAMETOOLONG, 53}, OpenFaultCase{ELOOP, 53}),
    [](const auto& info) { return std::string(strerrorname_np(info.param.error)); });

TEST_F(ChannelFaultTest, LastOfTheThreeRefusalsDecidesTheCode) {
    // Alone these would give 76, 70 and 68, so the 68 expected below can only come from the third
    // try, the write-only one.
    files_.set_fault_rule([](const FileOperation& operation) -> std::optional<Fault> {
        switch (operation.access) {
            case FileAccess::read_write:
                return Fault{ENOENT, 0};
            case FileAccess::read_only:
                return Fault{EACCES, 0};
            case FileAccess::write_only:
                return Fault{ENXIO, 0};
        }
        return std::nullopt;
    });
    channels_.open_channel("data", 12);
    EXPECT_EQ(pending(), 68u);
}

// Refusing the first opens leaves the channel with whichever access is granted next. A transfer in
// a direction it lacks raises 75.
TEST_F(ChannelFaultTest, FallbackOpenDecidesTheDirectionsAllowed) {
    const struct {
        const char* label;
        std::size_t refused;  // how many of read-write, read-only, write-only fail
        bool may_read;
        bool may_write;
    } table[] = {
        {"read-write", 0, true, true},
        {"read-only", 1, true, false},
        {"write-only", 2, false, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.label);
        // These locals replace the fixture's members, so each row starts with an unused channel 12
        // and a file holding "A".
        testing::MemoryFileSystem files;
        testing::TestRuntime rig;
        Channels channels(files, rig.runtime);
        files.set_file("data", bytes_of("A"));
        std::size_t opens = 0;
        files.set_fault_rule([&](const FileOperation& operation) -> std::optional<Fault> {
            // The counter moves only on opens, since && stops early for other kinds. With refused
            // at 1, the first open sees 0 < 1 and fails, the second sees 1 < 1 and goes through,
            // which gives read-only access.
            if (operation.kind == FileOperation::Kind::open && opens++ < row.refused) {
                return Fault{EACCES, 0};
            }
            return std::nullopt;
        });

        channels.open_channel("data", 12);
        // Tries refused along the way leave no error behind once a later one succeeds.
        ASSERT_EQ(rig.runtime.flags().pending_error.load(), 0u);
        const std::size_t before = files.operations().size();
        std::uint8_t cell = untouched;
        channels.get_byte(12, 1, cell);
        // exchange both reads the code and clears it. Were the 75 of a refused read left pending,
        // the write below would be ignored.
        EXPECT_EQ(rig.runtime.flags().pending_error.exchange(0), row.may_read ? 0u : 75u);
        EXPECT_EQ(cell, row.may_read ? 'A' : untouched);
        channels.put_byte(12, 1, std::uint8_t{'w'});
        EXPECT_EQ(rig.runtime.flags().pending_error.exchange(0), row.may_write ? 0u : 75u);
        EXPECT_EQ(files.file("data"), bytes_of(row.may_write ? "w" : "A"));
        // A direction the channel lacks never reaches the file system.
        EXPECT_EQ(files.operations().size() - before,
                  (row.may_read ? 1u : 0u) + (row.may_write ? 1u : 0u));
    }
}

TEST_F(ChannelFaultTest, EachTransferIsOneFileRequestOfOneByteAtPositionMinusOne) {
    files_.set_file("data", bytes_of("ABCDE"));
    channels_.open_channel("data", 12);
    const std::size_t before = files_.operations().size();
    std::uint8_t cell = 0;

    channels_.get_byte(12, 5, cell);
    channels_.put_byte(12, 3, std::uint8_t{'c'});

    // The two entries after the open are the read and the write, in the order of the calls.
    ASSERT_EQ(files_.operations().size(), before + 2);
    const FileOperation& read = files_.operations()[before];
    EXPECT_EQ(read.kind, FileOperation::Kind::read);
    // Position 5 is offset 4, the E. Likewise the write at position 3 goes to offset 2 and
    // replaces the C.
    EXPECT_EQ(read.offset, 4);
    EXPECT_EQ(read.size, 1u);
    const FileOperation& write = files_.operations()[before + 1];
    EXPECT_EQ(write.kind, FileOperation::Kind::write);
    EXPECT_EQ(write.offset, 2);
    EXPECT_EQ(write.size, 1u);
    EXPECT_EQ(cell, 'E');
    EXPECT_EQ(files_.file("data"), bytes_of("ABcDE"));
}

TEST_F(ChannelFaultTest, PositionsOfZeroAndBelowAreBadRecordNumbers) {
    files_.set_file("data", bytes_of("ABC"));
    channels_.open_channel("data", 12);
    const std::size_t before = files_.operations().size();
    // INT64_MIN is the edge case: subtracting one to get an offset would overflow, so the position
    // has to be checked before the subtraction.
    for (const std::int64_t position : {std::int64_t{0}, std::int64_t{-5}, INT64_MIN}) {
        SCOPED_TRACE(position);
        std::uint8_t cell = untouched;
        channels_.get_byte(12, position, cell);
        EXPECT_EQ(pending(), 63u);
        EXPECT_EQ(cell, untouched);
        clear_error();
        channels_.put_byte(12, position, std::uint8_t{'x'});
        EXPECT_EQ(pending(), 63u);
        clear_error();
    }
    // The position is refused before any request, for reads and writes alike.
    EXPECT_EQ(files_.operations().size(), before);
    EXPECT_EQ(files_.file("data"), bytes_of("ABC"));
}

TEST_F(ChannelFaultTest, ChannelsThatAreNotOpenAreBadFileNumbers) {
    // The rule stays in force for the whole test. Channel 12 is therefore one whose open failed,
    // while 99 was never opened and 0 and -3 are out of range.
    fail(FileOperation::Kind::open, {ENOENT, 0});
    channels_.open_channel("missing/data", 12);
    ASSERT_EQ(pending(), 76u);
    clear_error();
    for (const std::int32_t channel : {12, 0, -3, 99}) {
        SCOPED_TRACE(channel);
        std::uint8_t cell = untouched;
        channels_.get_byte(channel, 1, cell);
        EXPECT_EQ(pending(), 52u);
        EXPECT_EQ(cell, untouched);
        clear_error();
        channels_.put_byte(channel, 1, cell);
        EXPECT_EQ(pending(), 52u);
        clear_error();
    }
    // Opening checks the number too: zero and below raise 52 before the name is tried.
    for (const std::int32_t channel : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(channel);
        channels_.open_channel("data", channel);
        EXPECT_EQ(pending(), 52u);
        clear_error();
    }
    EXPECT_EQ(count(FileOperation::Kind::open), 3u);  // the failed open's three tries only
}

// Spaces and letter case are kept, backslashes become slashes, and the name ends at the first NUL.
// The row with a NUL gives its length, 7 + 1 + 4 = 12, because a string built from the literal
// alone would stop at the NUL.
TEST_F(ChannelFaultTest, NameReachesTheFileSystemUpToItsFirstNulWithSlashSeparators) {
    const struct {
        std::string given;
        std::string seen;
    } table[] = {
        {" spaced name.ply ", " spaced name.ply "},
        {"dir\\sub\\file.ply", "dir/sub/file.ply"},
        {"dir/file.ply", "dir/file.ply"},
        {std::string("cut.ply\0tail", 12), "cut.ply"},
        {"MiXeD.PlY", "MiXeD.PlY"},
    };
    std::int32_t channel = 1;
    for (const auto& row : table) {
        SCOPED_TRACE(row.given);
        // A new channel number for each row, so that none meets a channel still open from the row
        // before. None of these files is stored beforehand, yet the opens raise no error.
        channels_.open_channel(row.given, channel++);
        EXPECT_EQ(pending(), 0u);
        EXPECT_EQ(files_.operations().back().name, row.seen);
    }
}

// The names are recognised in either letter case and, like file names, end at the first NUL. A
// well-formed one raises 68; a number of 256 or an option X raises 64.
TEST_F(ChannelFaultTest, SerialDeviceNamesNeverReachTheFileSystem) {
    const struct {
        std::string name;
        std::uint32_t expected;
    } table[] = {
        {"COM1:", 68},       {"com12:9600,N,8,1,RS", 68},          {"COM256:", 64},
        {"COM1:9600,X", 64}, {std::string("COM2:\0junk", 10), 68},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        channels_.open_channel(row.name, 12);
        EXPECT_EQ(pending(), row.expected);
        EXPECT_FALSE(channels_.is_open(12));
        clear_error();
    }
    EXPECT_TRUE(files_.operations().empty());
}

TEST_F(ChannelFaultTest, NothingHappensWhileAnErrorIsPending) {
    files_.set_file("data", bytes_of("ABC"));
    channels_.open_channel("data", 12);
    const std::size_t before = files_.operations().size();
    // Raised after the open, so channel 12 is usable and each call below is held back by the
    // pending error alone.
    rig_.runtime.raise_error(53);
    std::uint8_t cell = untouched;

    channels_.open_channel("other", 13);
    channels_.get_byte(12, 1, cell);
    channels_.put_byte(12, 1, std::uint8_t{'x'});
    channels_.close_channel(12);
    channels_.close_all_channels();

    EXPECT_EQ(files_.operations().size(), before);
    EXPECT_EQ(pending(), 53u);
    EXPECT_EQ(cell, untouched);
    // Neither the single close nor the close of all channels took effect.
    EXPECT_TRUE(channels_.is_open(12));
    EXPECT_FALSE(channels_.is_open(13));
    EXPECT_EQ(files_.file("data"), bytes_of("ABC"));
}

TEST_F(ChannelFaultTest, ClosingAChannelThatIsNotOpenDoesNothing) {
    files_.set_file("data", bytes_of("A"));
    channels_.open_channel("data", 12);
    for (const std::int32_t channel : {13, 0, -1}) {
        SCOPED_TRACE(channel);
        // Unlike a transfer, closing a channel that is not open raises no error, even for zero or
        // a negative number.
        channels_.close_channel(channel);
        EXPECT_EQ(pending(), 0u);
    }
    EXPECT_TRUE(channels_.is_open(12));
    EXPECT_EQ(count(FileOperation::Kind::close), 0u);
}

TEST_F(ChannelFaultTest, CloseAllClosesInAscendingChannelOrder) {
    // Opened out of numerical order, so closing in the order of opening would give a different
    // list.
    for (const auto& [name, channel] : {std::pair{"c13", 13}, {"c2", 2}, {"c7", 7}}) {
        channels_.open_channel(name, channel);
    }
    // Channel 7 is closed by itself and 5 is opened last. The order of opening is now 13, 2, 5,
    // while ascending order is 2, 5, 13.
    channels_.close_channel(7);
    channels_.open_channel("c5", 5);

    channels_.close_all_channels();

    std::vector<std::string> closed;
    for (const auto& operation : files_.operations()) {
        if (operation.kind == FileOperation::Kind::close) {
            closed.push_back(operation.name);
        }
    }
    // The c7 in front comes from the single close. It does not appear again, so closing all
    // channels skips one that is already closed.
    EXPECT_EQ(closed, (std::vector<std::string>{"c7", "c2", "c5", "c13"}));
    for (const std::int32_t channel : {2, 5, 7, 13}) {
        EXPECT_FALSE(channels_.is_open(channel));
    }
}

}  // namespace
}  // namespace plyswap::files
