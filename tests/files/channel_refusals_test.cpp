// Refusals of the real file system, each sorted into its error code. Every
// row runs in a child process as an ordinary user, because root would pass
// every permission check.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "files/channels.h"
#include "platform/posix_file.h"
#include "support/fake_platform.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"

namespace plyswap::files {
namespace {

using testing::write_file;

constexpr std::int32_t channel = 12;
// Preset into the cell before a read, so a refused read shows as 2a in the report, while a read
// past the end, which stores zero, shows as 00.
constexpr std::uint8_t untouched = 0x2A;

// One scene and the one-line report that the three channel steps must give in it. The scene is a
// function, not a ready name, because its files are made inside the child process, after it has
// entered the temporary folder.
struct RefusalCase {
    const char* label;
    // Prepares the current folder and returns the name to open.
    std::function<std::string()> prepare;
    // "open=<code> get=<code>/<cell byte> put=<code> exists=<0|1>"
    const char* expected;
};

void PrintTo(const RefusalCase& row, std::ostream* out) {
    *out << row.label;
}

// The mode is set after the byte is written, since an ordinary user could not fill a file that
// lacks write permission. The 'A' at position 1 is what a permitted read reports as 41.
std::string file_with_mode(const char* name, mode_t mode) {
    write_file(name, "A");
    ::chmod(name, mode);
    return name;
}

// mkdir's mode is cut down by the process's umask, so chmod sets the exact bits afterwards.
std::string folder_with_mode(const char* name, mode_t mode) {
    ::mkdir(name, 0777);
    ::chmod(name, mode);
    return name;
}

std::string fifo(const char* name) {
    ::mkfifo(name, 0666);
    return name;
}

// A bound local socket: a name in the folder that is no file.
std::string socket_name(const char* name) {
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
    ::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(sock);  // the name stays
    return name;
}

// Takes the pending code and leaves none, so that each step reports its own. The runtime keeps the
// first error until it is cleared: without the exchange, a 70 from the open would hide the 52 from
// the read.
std::uint32_t take_error(runtime::Runtime& runtime) {
    const std::uint32_t code = runtime.flags().pending_error.exchange(0);
    runtime.flags().event_flag.store(0);
    return code;
}

// Opens the name, reads and writes position 1, and tells what each step did.
std::string run_channel_steps(const std::string& name) {
    testing::TestRuntime rig;
    platform::PosixFileSystem file_system;
    Channels channels(file_system, rig.runtime);

    // After a refused open the read and the write still run, and must answer 52 because the
    // channel is not open. The read goes before the write so that it sees the file's own byte, not
    // the 'W'.
    channels.open_channel(name, channel);
    const std::uint32_t open = take_error(rig.runtime);
    std::uint8_t cell = untouched;
    channels.get_byte(channel, 1, cell);
    const std::uint32_t get = take_error(rig.runtime);
    channels.put_byte(channel, 1, std::uint8_t{'W'});
    const std::uint32_t put = take_error(rig.runtime);

    char report[96];
    // Existence is tested after the three steps, so it also tells whether the open created the
    // name: "fresh" ends with exists=1, "COM256:" with exists=0.
    std::snprintf(report, sizeof report, "open=%u get=%u/%02x put=%u exists=%d", open, get, cell,
                  put, ::access(name.c_str(), F_OK) == 0 ? 1 : 0);
    return report;
}

class ChannelRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ChannelRefusalTest, SortsTheRefusalIntoItsCode) {
    testing::TempFolder folder(/*world_writable=*/true);
    const std::string outcome = testing::run_unprivileged([&] {
        if (::chdir(folder.path().c_str()) != 0) {
            // Returned as the outcome rather than asserted: the comparison is made outside the
            // child, where this text matches no expected report and says what went wrong.
            return std::string("cannot enter the folder");
        }
        return run_channel_steps(GetParam().prepare());
    });
    EXPECT_EQ(outcome, GetParam().expected);
}

// Permission is judged in two places. A file that allows one direction still opens, and the other
// is refused by its own transfer: mode 0444 gives get=0/41 but put=75. A file that allows neither
// is refused by the open with 70, and both transfers then give 52. Labels become test names, so
// they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    PosixFiles, ChannelRefusalTest,
    ::testing::Values(RefusalCase{"ReadWriteFile", [] { return file_with_mode("data", 0644); },
                                  "open=0 get=0/41 put=0 exists=1"},
                      RefusalCase{"ReadOnlyFile", [] { return file_with_mode("data", 0444); },
                                  "open=0 get=0/41 put=75 exists=1"},
                      RefusalCase{"WriteOnlyFile", [] { return file_with_mode("data", 0222); },
                                  "open=0 get=75/2a put=0 exists=1"},
                      RefusalCase{"FileWithoutAnyPermission",
                                  [] { return file_with_mode("data", 0000); },
                                  "open=70 get=52/2a put=52 exists=1"},
                      RefusalCase{"NewFileInFolderWithoutWritePermission",
                                  [] { return folder_with_mode("locked", 0555) + "/new"; },
                                  "open=70 get=52/2a put=52 exists=0"},
                      RefusalCase{"Directory", [] { return folder_with_mode("folder", 0777); },
                                  "open=70 get=52/2a put=52 exists=1"},
                      RefusalCase{"MissingFolder", [] { return std::string("missing/new"); },
                                  "open=76 get=52/2a put=52 exists=0"},
                      RefusalCase{"FileUsedAsFolder",
                                  [] { return file_with_mode("data", 0644) + "/new"; },
                                  "open=76 get=52/2a put=52 exists=0"},
                      RefusalCase{"NewNameInExistingFolder", [] { return std::string("fresh"); },
                                  "open=0 get=0/00 put=0 exists=1"},
                      RefusalCase{"MalformedSerialName", [] { return std::string("COM256:"); },
                                  "open=64 get=52/2a put=52 exists=0"},
                      RefusalCase{"SerialName", [] { return std::string("com3:9600,n,8,1"); },
                                  "open=68 get=52/2a put=52 exists=0"},
                      RefusalCase{"NameLikeSerialButOrdinary", [] { return std::string("COM0:"); },
                                  "open=0 get=0/00 put=0 exists=1"},
                      // Names that hold no bytes at positions: refused at once
                      // rather than waited on or read for ever.
                      RefusalCase{"FifoNobodyWritesTo", [] { return fifo("pipe"); },
                                  "open=75 get=52/2a put=52 exists=1"},
                      RefusalCase{"DeviceOfEndlessZeros", [] { return std::string("/dev/zero"); },
                                  "open=75 get=52/2a put=52 exists=1"},
                      RefusalCase{"LocalSocket", [] { return socket_name("sock"); },
                                  "open=75 get=52/2a put=52 exists=1"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ChannelAlreadyOpenTest, SecondOpenOnAnOpenChannelIsRefusedAndTheFirstStays) {
    testing::TempFolder folder;
    write_file(folder / "first", "F");
    testing::TestRuntime rig;
    platform::PosixFileSystem file_system;
    Channels channels(file_system, rig.runtime);
    channels.open_channel(folder / "first", channel);
    const auto first = channels.identity(channel);

    // The channel still holds the first file, so this must fail with 55 before it touches the
    // disk; on a free channel the same call would create the missing file.
    channels.open_channel(folder / "second", channel);

    EXPECT_EQ(rig.runtime.flags().pending_error.load(), 55u);
    EXPECT_EQ(::access((folder / "second").c_str(), F_OK), -1);
    take_error(rig.runtime);
    // The same identity and the byte 'F' together show that the channel was neither closed nor
    // moved to the other file.
    EXPECT_EQ(channels.identity(channel), first);
    std::uint8_t cell = 0;
    channels.get_byte(channel, 1, cell);
    EXPECT_EQ(cell, 'F');
}

}  // namespace
}  // namespace plyswap::files
