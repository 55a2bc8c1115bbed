// plyswap-convert on a terminal and off it: the progress line within a
// narrow terminal's width, redrawn and erased, the summary line, nothing
// but errors on a pipe, and Ctrl+C while the line is up. The terminal is a
// pseudo-terminal that `script` runs the command on; the input comes
// through a FIFO the test feeds, or the output goes to one the test reads,
// so a file lasts as long as the test needs, whatever the machine's speed.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/convert_run.h"
#include "support/fifo_ends.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"

namespace plyswap::testing {
namespace {

constexpr std::size_t columns = 40;
const std::string erase_line = "\r\033[2K";

// `command` run by a shell on a pseudo-terminal of 40 columns; what the
// terminal shows is the started command's standard output.
std::vector<std::string> on_terminal(const std::string& command) {
    return {"/usr/bin/script",
            "-q",
            "-e",
            "-c",
            "stty cols " + std::to_string(columns) + " rows 24; exec " + command,
            "/dev/null"};
}

// Each progress line drawn: from a carriage return to the clearing of the
// rest of the line after it.
std::vector<std::string> redraws(const std::string& shown) {
    std::vector<std::string> lines;
    for (std::size_t at = shown.find('\r'); at != std::string::npos;
         at = shown.find('\r', at + 1)) {
        const std::size_t end = shown.find("\033[K", at);
        if (end != std::string::npos && end < shown.find('\r', at + 1)) {
            lines.push_back(shown.substr(at + 1, end - at - 1));
        }
    }
    return lines;
}

bool drawn_twice(const std::string& shown) {
    return redraws(shown).size() >= 2;
}

std::string text_of(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(ConvertTerminal, ProgressFitsTheTerminalAndIsErasedWhenDone) {
    TempFolder folder;
    // More than the command's buffers and a pipe hold.
    const Mesh mesh = sample_mesh(100000, 50000);
    const std::string input = text_of(encode_ply(mesh, ByteOrder::big));
    const std::string converted = text_of(encode_ply(mesh, ByteOrder::little));
    // A name wider than the terminal.
    const std::string name = folder / "a_scan_with_a_name_wider_than_the_terminal.ply";
    const std::string out = folder / "out.ply";
    const std::string pipe = folder / "pipe";
    ASSERT_TRUE(make_fifo(pipe));
    for (const bool sized : {false, true}) {
        SCOPED_TRACE(sized ? "a file of known size, its output held back"
                           : "a pipe of unknown size, half of it held back");
        std::filesystem::remove(name);
        std::filesystem::remove(out);
        std::string written;
        CommandResult result;
        if (sized) {
            write_file(name, input);
            FifoReader output(pipe);
            ASSERT_TRUE(output.opened());
            StartedCommand command(on_terminal(convert_command + " " + name + " - >" + pipe));
            ASSERT_TRUE(command.wait_for_output(drawn_twice)) << command.output_so_far();
            written = output.read_to_end(command);
            result = command.wait();
        } else {
            ASSERT_TRUE(make_fifo(name));
            StartedCommand command(on_terminal(convert_command + " " + name + " " + out));
            FifoFeed feed(name, command);
            ASSERT_TRUE(feed.opened());
            ASSERT_TRUE(feed.write(input.substr(0, input.size() / 2)));
            ASSERT_TRUE(command.wait_for_output(drawn_twice)) << command.output_so_far();
            ASSERT_TRUE(feed.write(input.substr(input.size() / 2)));
            feed.close();
            result = command.wait();
            written = read_file(out);
        }
        EXPECT_EQ(result.status, 0) << result.out;
        EXPECT_EQ(written, converted);
        const std::vector<std::string> lines = redraws(result.out);
        EXPECT_GE(lines.size(), 2u);
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), columns - 1) << line;
            EXPECT_TRUE(contains(line, " MB/s")) << line;
            EXPECT_EQ(contains(line, "% "), sized) << line;
        }
        EXPECT_TRUE(contains(result.out.substr(result.out.rfind("\033[K")), erase_line))
            << result.out;
        EXPECT_TRUE(contains(result.out, name + ": big-endian to little-endian, 100,000 vertex "
                                                "and 50,000 face records"))
            << result.out;
    }
}

TEST(ConvertTerminal, CtrlCErasesTheLineRemovesTheTemporaryFileAndKeepsTheOutput) {
    TempFolder folder;
    const std::string input = text_of(encode_ply(sample_mesh(3000, 2000), ByteOrder::big));
    const std::string fifo = folder / "in.ply";
    const std::string keys = folder / "keys";
    const std::string out = folder / "out.ply";
    ASSERT_TRUE(make_fifo(fifo));
    ASSERT_TRUE(make_fifo(keys));
    write_file(out, "the output before");
    // What is typed reaches the terminal as a keyboard's keys would.
    CommandOptions typing;
    typing.standard_input = keys;
    StartedCommand command(on_terminal(convert_command + " " + fifo + " " + out), typing);
    FifoFeed keyboard(keys, command);
    ASSERT_TRUE(keyboard.opened());
    FifoFeed feed(fifo, command);
    ASSERT_TRUE(feed.opened());
    ASSERT_TRUE(feed.write(input.substr(0, input.size() / 2)));
    ASSERT_TRUE(command.wait_for_output(drawn_twice)) << command.output_so_far();
    ASSERT_TRUE(keyboard.write("\x03"));
    const CommandResult result = command.wait();
    EXPECT_EQ(result.status, 130) << result.out;
    EXPECT_TRUE(result.out.ends_with(erase_line)) << result.out;
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
    EXPECT_EQ(read_file(out), "the output before");
}

TEST(ConvertTerminal, ASummaryOnATerminalAndNothingButErrorsOnAPipe) {
    TempFolder folder;
    const std::string in = folder / "in.ply";
    const std::string tail = folder / "tail.ply";
    const std::string not_ply = folder / "not_ply.ply";
    const std::string out = folder / "out.ply";
    write_bytes(in, encode_ply(sample_mesh(3, 2), ByteOrder::big));
    write_bytes(tail, concat_bytes(encode_ply(sample_mesh(3, 2), ByteOrder::big),
                                   bytes_of("twelve bytes")));
    write_file(not_ply, "plx\nformat binary_big_endian 1.0\nelement vertex 1\nend_header\n1\n");
    // Three faces declared, two held whole, and one byte of the third.
    const std::string header =
        "element vertex 2\nproperty uchar a\nelement face 3\nproperty list uchar uchar i\n"
        "end_header\n";
    const std::string cut = folder / "cut.ply";
    const std::string cut_text = folder / "cut_text.ply";
    write_file(cut,
               "ply\nformat binary_big_endian 1.0\n" + header + std::string("\1\2\1\0\1\1\1", 7));
    write_file(cut_text, "ply\nformat ascii 1.0\n" + header + "1\n2\n1 0\n1 1\n");
    const std::string ends_early = ": WARNING: INPUT ENDS BEFORE THE LAST RECORD\r\n";
    // Sizes in the unit that shows them: a small file in bytes.
    const std::string in_bytes = std::to_string(std::filesystem::file_size(in)) + " bytes";
    const std::string tail_bytes = std::to_string(std::filesystem::file_size(tail)) + " bytes";
    struct Case {
        const char* name;
        std::string arguments;
        std::string shown;  // on the terminal, between the shell's line ends
    };
    const std::vector<Case> on_a_terminal = {
        {"converted", in + " " + out,
         in + ": big-endian to little-endian, 3 vertex and 2 face records, " + in_bytes + "\r\n"},
        {"with bytes after the records", tail + " " + out,
         "plyswap-convert: " + tail +
             ": warning: 12 bytes after the last record kept as they were\r\n" + tail +
             ": big-endian to little-endian, 3 vertex and 2 face records, " + tail_bytes +
             ", 12 bytes after the last record kept\r\n"},
        {"cut short", cut + " " + out,
         "plyswap-convert: " + cut + ends_early + cut +
             ": big-endian to little-endian, 2 vertex and 2 of 3 face records, " +
             std::to_string(std::filesystem::file_size(cut)) + " bytes\r\n"},
        {"text cut short", cut_text + " " + out,
         "plyswap-convert: " + cut_text + ends_early + cut_text +
             ": ASCII to little-endian, 2 vertex and 2 of 3 face records, " +
             std::to_string(std::filesystem::file_size(cut_text)) + " bytes\r\n"},
        {"quiet", "-q " + in + " " + out, ""},
    };
    for (const Case& c : on_a_terminal) {
        SCOPED_TRACE(c.name);
        const CommandResult result =
            run_command_line(on_terminal(convert_command + " " + c.arguments));
        EXPECT_EQ(result.out, c.shown);
    }
    // On a pipe: the rows of a refusal, and nothing for a file converted.
    const CommandResult refused = run_convert({not_ply, out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "plyswap-convert: " + not_ply +
                               ": Can not read this type of file\n"
                               "plyswap-convert: " +
                               not_ply + ": Header does not have 'ply' as 1st line\n");
    EXPECT_EQ(refused.out, "");
    const CommandResult converted = run_convert({in, out});
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.err + converted.out, "");
}

}  // namespace
}  // namespace plyswap::testing
