// plyswap-convert and the output it writes: names that are no regular file
// refused before the input is opened, names as long as a folder allows and
// paths as long as the system allows, an output swapped for a link during
// the conversion, a limit on file sizes, and the permissions of a new file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "support/convert_run.h"
#include "support/fifo_ends.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"

namespace plyswap::testing {
namespace {

// Covers the output side of the command: which names it refuses to replace, and what a written or
// failed output looks like. A table pairs each kind of refused output with a function that makes
// it and the message expected. The parameterized test makes the node, records it and the folder's
// names, runs the command, and requires both to be unchanged. The plain tests after it cover very
// long names, a file size limit and the mode of a new file. The text below ends most messages in
// the table and must stay defined above it, because both are initialized in order of definition.
const std::string replaced_only = "; only a regular file is replaced, and it was left as it is";

// Makes an output name that must be refused; returns why the test cannot
// make it here, or nothing.
using MakeOutput = std::function<std::string(const std::string& path)>;

// The name also becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores. The output is given relative to the test's folder, and a case overrides it when the
// path itself is the point.
struct RefusedOutput {
    const char* name;
    MakeOutput make;
    std::string says;  // after the name
    const char* output = "out.ply";
};

// Turns the result of a system call into the form MakeOutput returns: empty for success, otherwise
// the reason taken from errno.
std::string made(bool done) {
    return done ? "" : std::string("cannot make it: ") + std::strerror(errno);
}

// Borrows the device number of /dev/null for either kind of node, since the refusal depends only
// on the kind. Without root it returns a reason, and the test is skipped instead of failing.
std::string device_node(const std::string& path, mode_t kind) {
    if (::geteuid() != 0) {
        return "device nodes are made by root only";
    }
    struct stat null_device {};
    if (::stat("/dev/null", &null_device) != 0) {
        return "no /dev/null to take the numbers of";
    }
    return made(::mknod(path.c_str(), kind | 0600, null_device.st_rdev) == 0);
}

std::string socket_node(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing zero byte must both fit in the fixed array, so a path exactly as
    // long as the array is already too long.
    if (path.size() >= sizeof address.sun_path) {
        return "the path is too long for a socket";
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // It is bind that creates the name in the folder; closing the descriptor does not remove it.
    const bool bound =
        ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);  // the name stays
    return made(bound);
}

const RefusedOutput refused_outputs[] = {
    {"fifo", [](const std::string& p) { return made(::mkfifo(p.c_str(), 0600) == 0); },
     "is a FIFO (named pipe)" + replaced_only},
    {"directory", [](const std::string& p) { return made(::mkdir(p.c_str(), 0700) == 0); },
     "is a directory" + replaced_only},
    {"character_device", [](const std::string& p) { return device_node(p, S_IFCHR); },
     "is a character device" + replaced_only},
    {"block_device", [](const std::string& p) { return device_node(p, S_IFBLK); },
     "is a block device" + replaced_only},
    {"socket", socket_node, "is a socket" + replaced_only},
    {"dangling_link",
     [](const std::string& p) { return made(::symlink("nowhere.ply", p.c_str()) == 0); },
     "is a dangling symbolic link" + replaced_only},
    {"link_loop",
     [](const std::string& p) {
         // The two links point at each other, so following either one never arrives at a file.
         const std::string other = p + ".other";
         return made(::symlink(p.c_str(), other.c_str()) == 0 &&
                     ::symlink(other.c_str(), p.c_str()) == 0);
     },
     "is a symbolic link loop" + replaced_only},
    {"name_in_a_missing_folder", [](const std::string&) { return std::string(); },
     "No such file or directory", "no folder/out.ply"},
};

// GoogleTest finds this by its name when it prints a parameter; without it, a failure would show
// the struct as raw bytes.
void PrintTo(const RefusedOutput& c, std::ostream* out) {
    *out << c.name;
}

class ConvertRefusedOutput : public ::testing::TestWithParam<RefusedOutput> {};

// The node as lstat sees it: its kind and identity, and where a link points.
std::string node_of(const std::string& path) {
    struct stat info {};
    // A name that cannot be looked up gets a fixed text, so the case with the missing folder can
    // be compared before and after like the others.
    if (::lstat(path.c_str(), &info) != 0) {
        return "absent";
    }
    // The inode number gives away a node that was removed and made again with the same kind and
    // mode.
    std::string node = std::to_string(info.st_mode) + " " + std::to_string(info.st_ino) + " " +
                       std::to_string(info.st_rdev);
    if (S_ISLNK(info.st_mode)) {
        node += " -> " + std::filesystem::read_symlink(path).string();
    }
    return node;
}

TEST_P(ConvertRefusedOutput, BeforeTheInputIsOpenedAndWithNothingCreated) {
    const RefusedOutput& c = GetParam();
    TempFolder folder;
    const std::string in = folder / "in.ply";
    write_bytes(in, encode_ply(sample_mesh(4, 3), ByteOrder::big));
    // A FIFO nobody writes to: opening it would wait for ever.
    const std::string unfed = folder / "unfed";
    // If the command opened its input before judging the output, the run on this FIFO would hang
    // instead of ending with status 3.
    ASSERT_TRUE(make_fifo(unfed));
    const std::string out = folder / c.output;
    if (const std::string why_not = c.make(out); !why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    const std::string node = node_of(out);
    // Listed after the output is made, so the unfed FIFO and the second link of the loop are
    // already included and any further name is the command's doing.
    const std::vector<std::string> names = folder_names(folder.path());
    for (const std::string& input : {in, unfed}) {
        SCOPED_TRACE(input);
        const CommandResult result = run_convert({input, out});
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, "plyswap-convert: " + out + ": " + c.says + "\n");
        EXPECT_EQ(node_of(out), node);
        EXPECT_EQ(folder_names(folder.path()), names);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConvertRefusedOutput, ::testing::ValuesIn(refused_outputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertOutputs, NamesOfTheLongestLengthAFolderAllows) {
    TempFolder folder;
    const Bytes big = encode_ply(sample_mesh(4, 3), ByteOrder::big);
    const Bytes little = encode_ply(sample_mesh(4, 3), ByteOrder::little);
    const std::string in = folder / "in.ply";
    // Linux allows 255 bytes in a file name, so only one is left. A temporary file named by adding
    // more than that to the output's name could not be created.
    const std::string longest = folder / (std::string(250, 'n') + ".ply");  // 254 bytes
    write_bytes(in, big);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool exists_before;
    };
    for (const Case& c : {Case{"in place", {"--in-place", longest}, true},
                          Case{"a new OUTPUT", {in, longest}, false},
                          Case{"an OUTPUT replaced", {in, longest}, true}}) {
        SCOPED_TRACE(c.name);
        // Removes the result of the round before, so that "a new OUTPUT" really starts without
        // one.
        std::filesystem::remove(longest);
        if (c.exists_before) {
            // The old content is big-endian, so it cannot be mistaken for the little-endian
            // result.
            write_bytes(longest, big);
        }
        const CommandResult result = run_convert(c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_bytes(longest), little);
        EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
    }
}

// The input comes through a FIFO, so the conversion waits, half done, while
// the test swaps OUTPUT's name for a link to another user's file, as that
// user could in a folder open to all: when the input ends, the converted
// file does not take the name, and the other user's file is as it was.
TEST(ConvertOutputs, AnOutputSwappedForALinkDuringTheConversionIsLeftAsItIsNow) {
    TempFolder folder(true);
    const std::string feed_path = folder / "feed";
    ASSERT_TRUE(make_fifo(feed_path));
    const std::string out = folder / "out.ply";
    const std::string theirs = folder / "theirs.ply";
    write_file(out, "the output before");
    write_file(theirs, "their own data");
    ASSERT_EQ(::chmod(theirs.c_str(), 0600), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    }
    struct stat theirs_before {};
    ASSERT_EQ(::stat(theirs.c_str(), &theirs_before), 0);
    const Bytes input = encode_ply(sample_mesh(3000, 2000), ByteOrder::big);
    const std::string bytes(input.begin(), input.end());

    StartedCommand started({convert_command, feed_path, out});
    FifoFeed feed(feed_path, started);
    ASSERT_TRUE(feed.opened());  // OUTPUT was looked at before the input was opened
    ASSERT_TRUE(feed.write(std::string_view(bytes).substr(0, bytes.size() / 2)));
    const std::string beside = out + ".link";
    ASSERT_EQ(::symlink(theirs.c_str(), beside.c_str()), 0);
    ASSERT_EQ(std::rename(beside.c_str(), out.c_str()), 0);
    ASSERT_TRUE(feed.write(std::string_view(bytes).substr(bytes.size() / 2)));
    feed.close();
    const CommandResult result = started.wait();

    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "plyswap-convert: " + out +
                              ": changed during the conversion; the new file was not put in its "
                              "place, and it was left as it is now\n");
    EXPECT_EQ(std::filesystem::read_symlink(out).string(), theirs);
    EXPECT_EQ(read_file(theirs), "their own data");
    struct stat theirs_after {};
    ASSERT_EQ(::stat(theirs.c_str(), &theirs_after), 0);
    EXPECT_EQ(theirs_after.st_uid, theirs_before.st_uid);
    EXPECT_EQ(theirs_after.st_mode, theirs_before.st_mode);
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
}

// A path as long as the system takes for a file (4,095 bytes with its
// terminating byte): the temporary file's path beside it would be longer,
// so it is made, renamed and removed relative to its folder.
TEST(ConvertOutputs, AnOutputPathAsLongAsTheSystemTakes) {
    TempFolder folder;
    const Bytes big = encode_ply(sample_mesh(4, 3), ByteOrder::big);
    const Bytes little = encode_ply(sample_mesh(4, 3), ByteOrder::little);
    const std::string in = folder / "in.ply";
    write_bytes(in, big);
    constexpr std::size_t longest = 4094;
    const std::string name = "x.ply";
    // Folders of up to 200 bytes a name, down to where only "/x.ply" fits.
    std::string deep = folder.path();
    while (deep.size() + 1 + name.size() < longest) {
        deep +=
            "/" + std::string(
                      std::min<std::size_t>(200, longest - deep.size() - 1 - 1 - name.size()), 'd');
    }
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    const std::string out = deep + "/" + name;
    ASSERT_EQ(out.size(), longest);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool exists_before;
    };
    for (const Case& c :
         {Case{"a new OUTPUT", {in, out}, false}, Case{"an OUTPUT replaced", {in, out}, true},
          Case{"in place", {"--in-place", out}, true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(out);
        if (c.exists_before) {
            write_bytes(out, big);
        }
        const CommandResult result = run_convert(c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_bytes(out), little);
        EXPECT_EQ(leftovers(deep), std::vector<std::string>{});
    }
}

// Each case sets both files up again, runs into the limit, and then checks that the input, the
// output and the folder are as they were. Where no earlier output was given, none may appear.
TEST(ConvertOutputs, AFileSizeLimitFailsTheWriteAndLeavesTheOutputAsItWas) {
    TempFolder folder;
    const std::string in = folder / "in.ply";
    const std::string out = folder / "out.ply";
    const Bytes input = encode_ply(sample_mesh(2000, 1000), ByteOrder::big);
    const std::string older = "the output before";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string written;  // the file that is not to change
        std::optional<std::string> before;
    };
    for (const Case& c : {Case{"replacing OUTPUT", {in, out}, out, older},
                          Case{"a new OUTPUT", {in, out}, out, std::nullopt},
                          Case{"in place", {"--in-place", in}, in, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        write_bytes(in, input);
        std::filesystem::remove(out);
        if (c.before) {
            write_file(out, *c.before);
        }
        // The signal for a file grown too big left as a shell leaves it.
        const CommandResult result = run_convert(c.arguments, file_size_limited(4096, false));
        // By default the signal for exceeding the file size limit, SIGXFSZ, ends the process. An
        // ordinary exit with 3 and a message therefore needs the command to deal with the signal
        // itself.
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err,
                  "plyswap-convert: " + c.written + ": writing byte 4097: File too large\n");
        EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
        EXPECT_EQ(read_bytes(in), input);
        EXPECT_EQ(std::filesystem::exists(out), c.before.has_value());
        if (c.before) {
            EXPECT_EQ(read_file(out), *c.before);
        }
    }
}

// The expected mode is 0666 with the umask's bits removed: 022 gives 0644 and 077 gives 0600. An
// output left with a private mode of 0600 would pass only the second case.
TEST(ConvertOutputs, ANewOutputGetsTheModeOfAnyNewFile) {
    TempFolder folder;
    const std::string in = folder / "in.ply";
    write_bytes(in, encode_ply(sample_mesh(4, 3), ByteOrder::big));
    for (const auto& [mask, mode] :
         {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}}) {
        SCOPED_TRACE(mask);
        // The mask is printed in decimal, so 022 gives out18.ply. The separate names make the
        // output a new file in every round.
        const std::string out = folder / ("out" + std::to_string(mask) + ".ply");
        CommandOptions options;
        options.umask = mask;
        const CommandResult result = run_convert({in, out}, options);
        EXPECT_EQ(result.status, 0) << result.err;
        struct stat info {};
        ASSERT_EQ(::stat(out.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
}

}  // namespace
}  // namespace plyswap::testing
