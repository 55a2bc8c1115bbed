// plyswap-convert on what follows the records and on streams: bytes after
// the last record kept and reported in both byte orders and in place, '-'
// for standard input and output, named pipes read as they come, and a
// named pipe refused in place without being opened.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "support/convert_run.h"
#include "support/fifo_ends.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"

namespace plyswap::testing {
namespace {

// The copy goes by the length of the bytes, so zero bytes inside a binary file survive in the
// string.
std::string text_of(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

ByteOrder other(ByteOrder order) {
    return order == ByteOrder::big ? ByteOrder::little : ByteOrder::big;
}

// Bytes after the records do not stop a conversion: the output is complete, yet the run ends with
// status 4 and one warning line instead of status 0 and silence.
TEST(ConvertStreams, BytesAfterTheLastRecordAreKeptAndReported) {
    TempFolder folder;
    const Mesh mesh = sample_mesh(7, 5);
    struct Case {
        const char* name;
        ByteOrder order;
        std::string tail;
        bool in_place;
        std::string says;
    };
    // The first tail holds a zero byte, so its length is given: 4 letters, 4 control bytes and 6
    // more characters make 14, where the bare literal would end after 4. The last tail reads like
    // header lines and must still pass through as plain data. The wording follows the number, "1
    // byte" with "it was" and "14 bytes" with "they were".
    const std::vector<Case> cases = {
        {"big-endian", ByteOrder::big, std::string("tail\0\1\2\3 bytes", 14), false,
         "14 bytes after the last record kept as they were"},
        {"little-endian, one byte", ByteOrder::little, "\n", false,
         "1 byte after the last record kept as it was"},
        {"in place", ByteOrder::big, "end_header\nply\n", true,
         "15 bytes after the last record kept as they were"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = folder / "in.ply";
        // In place, the three names are one path, so each read below sees what the latest run left
        // there.
        const std::string out = c.in_place ? in : folder / "out.ply";
        const std::string back = c.in_place ? in : folder / "back.ply";
        const Bytes input = concat_bytes(encode_ply(mesh, c.order), bytes_of(c.tail));
        write_bytes(in, input);
        const auto there = c.in_place ? std::vector<std::string>{"--in-place", in}
                                      : std::vector<std::string>{in, out};
        const CommandResult result = run_convert(there);
        EXPECT_EQ(result.status, 4);
        EXPECT_EQ(result.err, "plyswap-convert: " + in + ": warning: " + c.says + "\n");
        // The records change byte order, the tail does not: nothing says what values it holds.
        EXPECT_EQ(read_bytes(out),
                  concat_bytes(encode_ply(mesh, other(c.order)), bytes_of(c.tail)));
        // And back again: the very input.
        const auto back_again = c.in_place ? std::vector<std::string>{"--in-place", out}
                                           : std::vector<std::string>{out, back};
        // The first run carried the tail over, so the second finds it again and also ends with 4.
        EXPECT_EQ(run_convert(back_again).status, 4);
        EXPECT_EQ(read_bytes(back), input);
    }
}

TEST(ConvertStreams, StandardInputAndOutputAndNamedPipes) {
    TempFolder folder;
    // Longer than a pipe holds, so it is read in several parts.
    const Mesh mesh = sample_mesh(5000, 3000);
    const std::string input = text_of(encode_ply(mesh, ByteOrder::big));
    const std::string converted = text_of(encode_ply(mesh, ByteOrder::little));
    const std::string file = folder / "in.ply";
    const std::string fifo = folder / "feed";
    const std::string out = folder / "out.ply";
    write_file(file, input);
    ASSERT_TRUE(make_fifo(fifo));
    enum class Feed { none, standard_input, named_pipe };
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Feed feed;  // the FIFO the test writes the input to
        bool to_standard_output;
    };
    // The last case reaches the same standard input through a path instead of '-', so the program
    // has to open it by name.
    const std::vector<Case> cases = {
        {"standard input to a file", {"-", out}, Feed::standard_input, false},
        {"a file to standard output", {file, "-"}, Feed::none, true},
        {"standard input to standard output", {"-", "-"}, Feed::standard_input, true},
        {"a named pipe to a file", {fifo, out}, Feed::named_pipe, false},
        {"standard input named /dev/fd/0", {"/dev/fd/0", out}, Feed::standard_input, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the output of an earlier case could satisfy the comparison, or break the
        // check that a run to standard output makes no file.
        std::filesystem::remove(out);
        std::vector<std::string> command{convert_command};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        CommandOptions options;
        if (c.feed == Feed::standard_input) {
            options.standard_input = fifo;
        }
        // The command starts before the feed is opened, as a FIFO needs a reader at its other end.
        // It also has to run while the test writes, since the input does not fit into the pipe at
        // once.
        StartedCommand started(command, options);
        // The feed lives in this block alone, so it is gone before the wait: a reader meets the
        // end of a FIFO once its writers have closed it.
        if (c.feed != Feed::none) {
            FifoFeed feed(fifo, started);
            ASSERT_TRUE(feed.opened());
            EXPECT_TRUE(feed.write(input));
        }
        const CommandResult result = started.wait();
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(c.to_standard_output ? result.out : read_file(out), converted);
        if (c.to_standard_output) {
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
    // Looked at once after all the runs, so a temporary file left by any of them shows here.
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
}

TEST(ConvertStreams, StandardOutputGetsNothingFromARefusalAndHearsOfALaterFailure) {
    TempFolder folder;
    const std::string not_ply = folder / "not_ply.ply";
    write_file(
        not_ply,
        "plx\nformat binary_big_endian 1.0\nelement vertex 1\nproperty float x\nend_header\n1\n");
    const CommandResult refused = run_convert({not_ply, "-"});
    EXPECT_EQ(refused.status, 1);
    // The header is checked before the first byte goes out, so whoever reads the output gets no
    // partial file.
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(contains(refused.err, "not_ply.ply: Header does not have 'ply' as 1st line"))
        << refused.err;

    // Standard output is a file here, and it may not grow past 4 KB.
    const Mesh mesh = sample_mesh(2000, 1000);
    const std::string in = folder / "in.ply";
    write_bytes(in, encode_ply(mesh, ByteOrder::big));
    const CommandResult cut = run_convert({in, "-"}, file_size_limited(4096, false));
    EXPECT_EQ(cut.status, 3);
    // Bytes are counted from 1: 4096 fit, so the one that fails is 4097. What standard output has
    // received can't be taken back, hence the second line and a status of 3, apart from the 1 of a
    // refusal.
    EXPECT_EQ(cut.err,
              "plyswap-convert: standard output: writing byte 4097: File too large\n"
              "plyswap-convert: standard output: the file written there is incomplete\n");
    // The part that got out is the true start of the converted file.
    EXPECT_EQ(cut.out, text_of(encode_ply(mesh, ByteOrder::little)).substr(0, 4096));
}

// What a name is, is looked at before it is opened: a FIFO nobody writes to
// is refused at once in place (opening it would wait for a writer), and so
// is one among regular files, which are converted all the same.
TEST(ConvertStreams, InPlaceAFifoIsRefusedAtOnceWithoutBeingOpened) {
    TempFolder folder;
    const std::string fifo = folder / "unfed";
    ASSERT_TRUE(make_fifo(fifo));
    const std::string file = folder / "scan.ply";
    write_bytes(file, encode_ply(sample_mesh(3, 2), ByteOrder::big));
    const CommandResult result = run_convert({"--in-place", fifo, file});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "plyswap-convert: " + fifo +
                              ": is a FIFO (named pipe); --in-place converts regular files only\n");
    EXPECT_EQ(read_bytes(file), encode_ply(sample_mesh(3, 2), ByteOrder::little));
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
}

// Each signal that ends a program run from a terminal, sent while the
// conversion waits for the rest of its input: the temporary file goes, the
// output stays as it was, and the status is 128 and the signal's number.
TEST(ConvertStreams, EachEndingSignalRemovesTheTemporaryFileAndKeepsTheOutput) {
    const std::string input = text_of(encode_ply(sample_mesh(3000, 2000), ByteOrder::big));
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        TempFolder folder;
        const std::string fifo = folder / "in.ply";
        const std::string out = folder / "out.ply";
        ASSERT_TRUE(make_fifo(fifo));
        write_file(out, "the output before");
        StartedCommand command({convert_command, fifo, out});
        FifoFeed feed(fifo, command);
        ASSERT_TRUE(feed.opened());
        ASSERT_TRUE(feed.write(std::string_view(input).substr(0, input.size() / 2)));
        // Sent once the temporary file is there.
        ASSERT_TRUE(command.wait_for([&] { return !leftovers(folder.path()).empty(); }));
        command.send_signal(signal_number);
        const CommandResult result = command.wait();
        EXPECT_EQ(result.status, 128 + signal_number) << result.err;
        EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
        EXPECT_EQ(read_file(out), "the output before");
    }
}

}  // namespace
}  // namespace plyswap::testing
