// plyswap-convert, the built command run as a script would run it: its exit
// statuses, its bytes against the window tool's, the byte order asked for,
// output written whole or not at all, in place with several files,
// permissions, owners and links, the progress bar on a terminal only, and
// Ctrl+C.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/command_run.h"
#include "support/declared_ply.h"
#include "support/headless_run.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"
#include "whole/page_rows.h"

namespace plyswap::testing {
namespace {

const std::string convert = PLYSWAP_CONVERT;

CommandResult run_convert(const std::vector<std::string>& arguments,
                          const CommandOptions& options = {}) {
    std::vector<std::string> command{convert};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_command_line(command, options);
}

// The temporary files the command leaves in a folder: none, if all went well.
std::vector<std::string> leftovers(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name.find(".plyswap-") != std::string::npos) {
            found.push_back(name);
        }
    }
    return found;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ConvertCommand, EachExitStatusFromARealCase) {
    TempFolder folder;
    const Mesh mesh = sample_mesh(4, 3);
    write_bytes(folder / "big.ply", encode_ply(mesh, ByteOrder::big));
    write_file(folder / "ascii.ply", "ply\nformat ascii 1.0\nelement vertex 1\nend_header\n1\n");
    Bytes cut = encode_ply(mesh, ByteOrder::big);
    cut.resize(cut.size() - 5);
    write_bytes(folder / "cut.ply", cut);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string says;  // part of what standard error says
    };
    const std::vector<Case> cases = {
        {"converted", {folder / "big.ply", folder / "out0.ply"}, 0, ""},
        {"refused",
         {folder / "ascii.ply", folder / "out1.ply"},
         1,
         "ascii.ply: ASCII ply files can not be read"},
        {"no file named", {}, 2, "plyswap-convert: no file named"},
        {"one file without --in-place", {folder / "big.ply"}, 2, "needs INPUT and OUTPUT"},
        {"a byte order that is none",
         {"--to", "middle", folder / "big.ply", folder / "o.ply"},
         2,
         "--to"},
        {"missing input",
         {folder / "missing.ply", folder / "out3.ply"},
         3,
         "missing.ply: No such file or directory"},
        {"cut short",
         {folder / "cut.ply", folder / "out4.ply"},
         4,
         "cut.ply: WARNING: INPUT ENDS BEFORE THE LAST RECORD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult result = run_convert(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_TRUE(contains(result.err, c.says)) << result.err;
        if (c.status == 0) {
            EXPECT_EQ(result.err, "");
        }
    }
    EXPECT_EQ(read_bytes(folder / "out0.ply"), encode_ply(mesh, ByteOrder::little));
    // A refusal and a missing input write nothing: not even a new file.
    EXPECT_FALSE(std::filesystem::exists(folder / "out1.ply"));
    EXPECT_FALSE(std::filesystem::exists(folder / "out3.ply"));
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
}

TEST(ConvertCommand, WritesTheWindowToolsBytes) {
    TempFolder folder;
    std::uint64_t next = 1;
    PlyFile cloud = point_cloud_file(50, next);
    cloud.elements.push_back(make_element("face", {{"int", "v", "ushort"}}, 7, {3, 200}, next));
    Bytes cut = encode_ply(sample_mesh(30, 20), ByteOrder::little);
    cut.resize(cut.size() - 33);
    struct Case {
        const char* name;
        Bytes input;
    };
    for (const Case& c : {Case{"fixed layout", encode_ply(sample_mesh(30, 20), ByteOrder::big)},
                          Case{"declared layout", encode_declared(cloud, ByteOrder::little)},
                          Case{"cut short", cut}}) {
        SCOPED_TRACE(c.name);
        const std::string in = folder / "in.ply";
        const std::string by_window = folder / "window.ply";
        const std::string by_command = folder / "command.ply";
        write_bytes(in, c.input);
        std::filesystem::remove(by_window);
        std::filesystem::remove(by_command);
        const auto run = run_headless(convert_script(in, by_window));
        ASSERT_EQ(run.status, 0);
        const CommandResult result = run_convert({in, by_command});
        EXPECT_LE(result.status, 4);
        EXPECT_EQ(read_bytes(by_command), read_bytes(by_window));
    }
}

TEST(ConvertCommand, AFileAlreadyInTheOrderAskedForIsLeftAsItIs) {
    TempFolder folder;
    const Mesh mesh = sample_mesh(5, 4);
    for (const ByteOrder order : {ByteOrder::big, ByteOrder::little}) {
        const std::string name = order == ByteOrder::big ? "big" : "little";
        SCOPED_TRACE(name);
        const std::string in = folder / (name + ".ply");
        const Bytes bytes = encode_ply(mesh, order);
        write_bytes(in, bytes);
        // Copied unchanged to the output.
        const CommandResult copied = run_convert({"--to", name, in, folder / "copy.ply"});
        EXPECT_EQ(copied.status, 0) << copied.err;
        EXPECT_EQ(read_bytes(folder / "copy.ply"), bytes);
        // In place: the very file stays, untouched.
        struct stat before {};
        ::stat(in.c_str(), &before);
        const CommandResult kept = run_convert({"--to", name, "--in-place", in});
        EXPECT_EQ(kept.status, 0) << kept.err;
        struct stat after {};
        ::stat(in.c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(read_bytes(in), bytes);
        // And the other order is written when asked for.
        const std::string other = order == ByteOrder::big ? "little" : "big";
        const CommandResult turned = run_convert({"--to", other, in, folder / "turned.ply"});
        EXPECT_EQ(turned.status, 0) << turned.err;
        EXPECT_EQ(read_bytes(folder / "turned.ply"),
                  encode_ply(mesh, order == ByteOrder::big ? ByteOrder::little : ByteOrder::big));
    }
}

TEST(ConvertCommand, OutputIsTheWholeNewFileOrExactlyWhatItWas) {
    TempFolder folder;
    const std::string in = folder / "in.ply";
    const std::string out = folder / "out.ply";
    write_bytes(in, encode_ply(sample_mesh(2000, 1000), ByteOrder::big));
    const Bytes older = bytes_of("an older output, longer than nothing, kept byte for byte");
    // A write that fails part way: the files it writes may not grow past 4 KB.
    write_bytes(out, older);
    const CommandResult full = run_convert({in, out}, {4096});
    EXPECT_EQ(full.status, 3) << full.err;
    EXPECT_TRUE(contains(full.err, "out.ply: writing byte 4097: File too large")) << full.err;
    EXPECT_EQ(read_bytes(out), older);
    // A refusal.
    write_file(folder / "ascii.ply", "ply\nformat ascii 1.0\nend_header\n");
    const CommandResult refused = run_convert({folder / "ascii.ply", out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(read_bytes(out), older);
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
    // The whole new file takes the old one's place, no longer than it is.
    const CommandResult done = run_convert({in, out});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(read_bytes(out), encode_ply(sample_mesh(2000, 1000), ByteOrder::little));
}

TEST(ConvertCommand, InPlaceOnSeveralFilesWithOneRefusedInTheMiddle) {
    TempFolder folder;
    const Mesh mesh = sample_mesh(6, 5);
    write_bytes(folder / "a.ply", encode_ply(mesh, ByteOrder::big));
    const std::string refused = "ply\nformat binary_big_endian 1.0\ncomment\nend_header\n";
    write_file(folder / "b.ply", refused);
    write_bytes(folder / "c.ply", encode_ply(mesh, ByteOrder::little));
    const CommandResult result =
        run_convert({"--in-place", folder / "a.ply", folder / "b.ply", folder / "c.ply"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(contains(result.err, "b.ply: VERTEX NOT FOUND!")) << result.err;
    EXPECT_EQ(read_bytes(folder / "a.ply"), encode_ply(mesh, ByteOrder::little));
    EXPECT_EQ(read_file(folder / "b.ply"), refused);
    EXPECT_EQ(read_bytes(folder / "c.ply"), encode_ply(mesh, ByteOrder::big));
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
}

TEST(ConvertCommand, InPlaceKeepsPermissionsOwnerAndLinks) {
    TempFolder folder;
    const Mesh mesh = sample_mesh(3, 2);
    const std::string file = folder / "scan.ply";
    write_bytes(file, encode_ply(mesh, ByteOrder::big));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const bool privileged = ::geteuid() == 0;
    if (privileged) {
        ASSERT_EQ(::chown(file.c_str(), 4321, 5432), 0);
    }
    std::filesystem::create_symlink("scan.ply", folder / "link.ply");
    const CommandResult result = run_convert({"--in-place", folder / "link.ply"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.ply"));
    EXPECT_EQ(std::filesystem::read_symlink(folder / "link.ply"), "scan.ply");
    EXPECT_EQ(read_bytes(file), encode_ply(mesh, ByteOrder::little));
    struct stat info {};
    ::stat(file.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (privileged) {
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 5432u);
    }
}

// A file that takes a while: a header whose comment goes on in zero bytes
// for hundreds of megabytes (a hole in the file, so nothing is written to
// make it), read to its end and refused, as it has no end_header.
std::string slow_file(const TempFolder& folder) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::uint64_t size = 160'000'000;  // read several times slower there
#else
    constexpr std::uint64_t size = 800'000'000;
#endif
    const std::string path = folder / "slow.ply";
    write_file(path, "ply\nformat binary_big_endian 1.0\ncomment ");
    std::filesystem::resize_file(path, size);
    return path;
}

TEST(ConvertCommand, ProgressOnATerminalAndNothingButErrorsOnAPipe) {
    TempFolder folder;
    const std::string slow = slow_file(folder);
    // On a pseudo-terminal: the bar, drawn once the file has taken half a
    // second, redrawn, then erased.
    const CommandResult on_terminal =
        run_command_line({"/usr/bin/script", "-q", "-e", "-c",
                          "exec " + convert + " " + slow + " " + (folder / "o.ply"), "/dev/null"});
    EXPECT_EQ(on_terminal.status, 1) << on_terminal.out;
    EXPECT_TRUE(contains(on_terminal.out, "slow.ply [")) << on_terminal.out;
    EXPECT_TRUE(contains(on_terminal.out, " MB/s ")) << on_terminal.out;
    EXPECT_TRUE(contains(on_terminal.out, "\r\033[2K")) << on_terminal.out;
    // On a pipe: the two rows of the refusal, and nothing else.
    const CommandResult on_pipe = run_convert({slow, folder / "o.ply"});
    EXPECT_EQ(on_pipe.status, 1);
    EXPECT_EQ(on_pipe.err, "plyswap-convert: " + slow +
                               ": Can not read this type of file\n"
                               "plyswap-convert: " +
                               slow + ": Header has no 'end_header' line\n");
    EXPECT_EQ(on_pipe.out, "");
    // A file converted on a terminal gets its summary line.
    const std::string in = folder / "in.ply";
    write_bytes(in, encode_ply(sample_mesh(3, 2), ByteOrder::big));
    const CommandResult summary =
        run_command_line({"/usr/bin/script", "-q", "-e", "-c",
                          "exec " + convert + " " + in + " " + (folder / "out.ply"), "/dev/null"});
    EXPECT_EQ(summary.status, 0);
    EXPECT_TRUE(
        contains(summary.out, in + ": big-endian to little-endian, 3 vertex and 2 face records"))
        << summary.out;
}

TEST(ConvertCommand, CtrlCLeavesNoTemporaryFileAndTheOutputAsItWas) {
    TempFolder folder;
    const std::string slow = slow_file(folder);
    const std::string out = folder / "out.ply";
    write_file(out, "the output before");
    StartedCommand command({convert, slow, out});
    // Mid-file: once the temporary file is there.
    while (leftovers(folder.path()).empty()) {
        ASSERT_EQ(::waitpid(command.pid(), nullptr, WNOHANG), 0) << "ended before its file";
        std::this_thread::yield();
    }
    command.send_signal(SIGINT);
    const CommandResult result = command.wait();
    EXPECT_EQ(result.status, 130);
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
    EXPECT_EQ(read_file(out), "the output before");
}

}  // namespace
}  // namespace plyswap::testing
