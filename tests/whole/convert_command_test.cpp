// plyswap-convert, the built command run as a script would run it: its exit
// statuses, its bytes against the window tool's, the byte order asked for,
// output written whole or not at all, in place with several files (one
// file named twice converted once), permissions, owners and links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/convert_run.h"
#include "support/declared_ply.h"
#include "support/headless_run.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"
#include "whole/page_rows.h"

namespace plyswap::testing {
namespace {

// Runs the built plyswap-convert on files made in a temporary folder and checks its exit status,
// what it says on standard error and the exact bytes it leaves behind. Each test encodes a mesh or
// a declared layout in one byte order, runs the command through run_convert and compares the
// result with the same content encoded in the other order, or with the window tool's output.
// Without --to the command turns a file into the order it is not in, which several tests rely on.
// The later tests cover failed writes, refusals and what --in-place keeps of a file.
TEST(ConvertCommand, EachExitStatusFromARealCase) {
    TempFolder folder;
    const Mesh mesh = sample_mesh(4, 3);
    write_bytes(folder / "big.ply", encode_ply(mesh, ByteOrder::big));
    write_file(folder / "not_ply.ply",
               "plx\nformat binary_big_endian 1.0\nelement vertex 1\nend_header\n1\n");
    Bytes cut = encode_ply(mesh, ByteOrder::big);
    // Five bytes off the end leave the header's counts as they were, so it promises more data than
    // the file holds.
    cut.resize(cut.size() - 5);
    write_bytes(folder / "cut.ply", cut);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string says;  // part of what standard error says
    };
    // Each case that names an output has one of its own, so the checks after the loop can tell
    // which runs wrote a file.
    const std::vector<Case> cases = {
        {"converted", {folder / "big.ply", folder / "out0.ply"}, 0, ""},
        {"refused",
         {folder / "not_ply.ply", folder / "out1.ply"},
         1,
         "not_ply.ply: Header does not have 'ply' as 1st line"},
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
        // An empty text is found in anything, so the check above proves nothing for the converted
        // case; silence has to be asked for separately.
        if (c.status == 0) {
            EXPECT_EQ(result.err, "");
        }
    }
    // The input was big-endian and no order was asked for, so the output has to be little-endian.
    EXPECT_EQ(read_bytes(folder / "out0.ply"), encode_ply(mesh, ByteOrder::little));
    // A refusal and a missing input write nothing: not even a new file.
    EXPECT_FALSE(std::filesystem::exists(folder / "out1.ply"));
    EXPECT_FALSE(std::filesystem::exists(folder / "out3.ply"));
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
}

TEST(ConvertCommand, ANegativeListCountConvertsWithAWarning) {
    TempFolder folder;
    PlyFile file;
    PlyElement face{"face", "3", {{"int", "vertex_indices", "int"}}, {}};
    // A count of -1 in the middle: no items, its bytes reversed as any int's.
    face.records = {{list_of({7, 8, 9})}, {{0xFFFFFFFF}}, {list_of({0x01020304})}};
    file.elements.push_back(face);
    const std::string in = folder / "negative.ply";
    write_bytes(in, encode_declared(file, ByteOrder::big));
    const CommandResult result = run_convert({in, folder / "out.ply"});
    // Status 4 goes with a complete output: the warning tells of the odd count, and the bytes are
    // still checked in full below.
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.err,
              "plyswap-convert: " + in + ": WARNING: NEGATIVE LIST COUNT READ AS ZERO\n");
    EXPECT_EQ(read_bytes(folder / "out.ply"), encode_declared(file, ByteOrder::little));
}

TEST(ConvertCommand, WritesTheWindowToolsBytes) {
    TempFolder folder;
    std::uint64_t next = 1;
    PlyFile cloud = point_cloud_file(50, next);
    cloud.elements.push_back(make_element("face", {{"int", "v", "ushort"}}, 7, {3, 200}, next));
    Bytes cut = encode_ply(sample_mesh(30, 20), ByteOrder::little);
    // The header keeps its counts while 33 bytes are missing at the end, so both tools have to
    // deal with an input that stops early.
    cut.resize(cut.size() - 33);
    struct Case {
        const char* name;
        Bytes input;
        int status;
    };
    for (const Case& c : {Case{"fixed layout", encode_ply(sample_mesh(30, 20), ByteOrder::big), 0},
                          Case{"declared layout", encode_declared(cloud, ByteOrder::little), 0},
                          Case{"cut short", cut, 4}}) {
        SCOPED_TRACE(c.name);
        const std::string in = folder / "in.ply";
        const std::string by_window = folder / "window.ply";
        const std::string by_command = folder / "command.ply";
        write_bytes(in, c.input);
        // Both outputs of the case before are removed first; otherwise a tool that wrote nothing
        // could pass with an older file.
        std::filesystem::remove(by_window);
        std::filesystem::remove(by_command);
        // The window tool makes the reference file, so the test stops if that run fails. It ends
        // with 0 for the cut input too, where the command gives 4; only the bytes have to agree.
        const auto run = run_headless(convert_script(in, by_window));
        ASSERT_EQ(run.status, 0);
        const CommandResult result = run_convert({in, by_command});
        EXPECT_EQ(result.status, c.status) << result.err;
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
        // Here the order asked for is the one the file already has. Without --to the same command
        // would turn it round.
        const CommandResult kept = run_convert({"--to", name, "--in-place", in});
        EXPECT_EQ(kept.status, 0) << kept.err;
        struct stat after {};
        ::stat(in.c_str(), &after);
        // A new file moved into place would have another inode number even with equal bytes, so
        // the same number shows that the file was not replaced.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(read_bytes(in), bytes);
        // And the other order is written when asked for.
        const std::string other = order == ByteOrder::big ? "little" : "big";
        // The input is still in its first order after the in-place run, so this is a real
        // conversion and shows that --to does not merely copy.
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
    // The mesh has to encode to more than the 4096 bytes allowed below, or the limited write would
    // succeed.
    write_bytes(in, encode_ply(sample_mesh(2000, 1000), ByteOrder::big));
    const Bytes older = bytes_of("an older output, longer than nothing, kept byte for byte");
    // A write that fails part way: the files it writes may not grow past 4 KB.
    write_bytes(out, older);
    const CommandResult full = run_convert({in, out}, file_size_limited(4096, true));
    EXPECT_EQ(full.status, 3) << full.err;
    // The byte is counted from 1: 4096 bytes fit under the limit, and the next one is the first
    // that fails.
    EXPECT_TRUE(contains(full.err, "out.ply: writing byte 4097: File too large")) << full.err;
    EXPECT_EQ(read_bytes(out), older);
    // A refusal.
    write_file(folder / "not_ply.ply", "plx\nformat binary_big_endian 1.0\nend_header\n");
    const CommandResult refused = run_convert({folder / "not_ply.ply", out});
    EXPECT_EQ(refused.status, 1);
    // The output must survive a refusal as it survived the failed write, so the same older bytes
    // are expected a second time.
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
    // A face count and no vertex count: the fixed records cannot be read.
    const std::string refused =
        "ply\nformat binary_big_endian 1.0\ncomment\nelement face 1\nend_header\n";
    write_file(folder / "b.ply", refused);
    write_bytes(folder / "c.ply", encode_ply(mesh, ByteOrder::little));
    // The first and last files start in opposite orders, and each is turned from its own, so the
    // direction is chosen file by file and not once for the run.
    const CommandResult result =
        run_convert({"--in-place", folder / "a.ply", folder / "b.ply", folder / "c.ply"});
    // The one refusal sets the status of the whole run, yet the files before and after it are
    // converted, and the refused one keeps its bytes.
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
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // did not copy the mode would be noticed.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const bool privileged = ::geteuid() == 0;
    // Only a privileged process may give a file to another user, so the owner and group are set,
    // and checked later, only when the test runs as root.
    if (privileged) {
        ASSERT_EQ(::chown(file.c_str(), 4321, 5432), 0);
    }
    std::filesystem::create_symlink("scan.ply", folder / "link.ply");
    // Only the link is named, so the command has to follow it and convert the file behind it.
    // Replacing the link itself would leave scan.ply in its old order.
    const CommandResult result = run_convert({"--in-place", folder / "link.ply"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.ply"));
    // The link must keep its relative text, not become an absolute path to the same file.
    EXPECT_EQ(std::filesystem::read_symlink(folder / "link.ply"), "scan.ply");
    EXPECT_EQ(read_bytes(file), encode_ply(mesh, ByteOrder::little));
    struct stat info {};
    ::stat(file.c_str(), &info);
    // st_mode also holds the file type, so a regular file reads 0100640; the mask keeps the
    // permission, set-id and sticky bits and leaves 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (privileged) {
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 5432u);
    }
}

TEST(ConvertCommand, AFileNamedTwiceInPlaceIsConvertedOnce) {
    TempFolder folder;
    const Bytes big = encode_ply(sample_mesh(4, 3), ByteOrder::big);
    const Bytes little = encode_ply(sample_mesh(4, 3), ByteOrder::little);
    const std::string file = folder / "scan.ply";
    std::filesystem::create_symlink("scan.ply", folder / "soft.ply");
    struct Case {
        const char* name;
        std::string first;  // named before the file itself
        // What the file holds after: a hard link's other name keeps the old
        // content, as a file replaced under one name does.
        Bytes file_after;
    };
    // A second conversion would turn the file back to big-endian, so little-endian bytes under the
    // first name show that it was converted once. In the hard link case the new file takes the
    // name hard.ply, and scan.ply, recognised as the same file and passed over, keeps the old
    // big-endian content.
    for (const Case& c : {Case{"the same path", file, little},
                          Case{"a symbolic link and the file", folder / "soft.ply", little},
                          Case{"a hard link and the file", folder / "hard.ply", big}}) {
        SCOPED_TRACE(c.name);
        // The name left by the case before has to go first, because a hard link cannot be made
        // over an existing name. The symbolic link can stay, since it holds a name and not a
        // particular file.
        std::filesystem::remove(folder / "hard.ply");
        write_bytes(file, big);
        // Made again for each case after the file is written, so both names stand for one file
        // when the command starts.
        std::filesystem::create_hard_link(file, folder / "hard.ply");
        const CommandResult result = run_convert({"--in-place", c.first, file});
        EXPECT_EQ(result.status, 0) << result.err;
        // Read through the name given first, so for the symbolic link this follows it to the
        // converted file.
        EXPECT_EQ(read_bytes(c.first), little);
        EXPECT_EQ(read_bytes(file), c.file_after);
    }
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace plyswap::testing
