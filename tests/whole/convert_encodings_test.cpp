// plyswap-convert between the three encodings, as a script runs it: text to
// binary and back through files, what a refused text body says and leaves,
// and memory held small by a very long line and a list of millions of items.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/command_run.h"
#include "support/declared_ply.h"
#include "support/temp_folder.h"

namespace plyswap::testing {
namespace {

const std::string convert = PLYSWAP_CONVERT;

CommandResult run_convert(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{convert};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_command_line(command);
}

// The peak resident memory of one run, in KiB, as GNU time reports it.
long peak_kib_of(const std::vector<std::string>& arguments, const TempFolder& folder, int& status) {
    std::vector<std::string> command{"/usr/bin/time", "-f", "%M", "-o", folder / "peak", convert};
    command.insert(command.end(), arguments.begin(), arguments.end());
    status = run_command_line(command).status;
    return std::stol(read_file(folder / "peak"));
}

Bytes cloud(ByteOrder order) {
    std::uint64_t next = 1;
    return encode_declared(point_cloud_file(20, next), order);
}

TEST(ConvertEncodings, TextAndBackThroughFilesWithEveryDefault) {
    TempFolder folder;
    const Bytes big = cloud(ByteOrder::big);
    write_bytes(folder / "big.ply", big);
    const CommandResult to_text =
        run_convert({"--to", "ascii", folder / "big.ply", folder / "t.ply"});
    EXPECT_EQ(to_text.status, 0) << to_text.err;
    EXPECT_EQ(to_text.err, "");
    const std::string text = read_file(folder / "t.ply");
    EXPECT_EQ(text.substr(0, 21), "ply\nformat ascii 1.0\n");
    // Text becomes little-endian unless asked otherwise.
    const CommandResult to_little = run_convert({folder / "t.ply", folder / "l.ply"});
    EXPECT_EQ(to_little.status, 0) << to_little.err;
    EXPECT_EQ(read_bytes(folder / "l.ply"), cloud(ByteOrder::little));
    const CommandResult to_big = run_convert({"--to", "big", folder / "t.ply", folder / "b.ply"});
    EXPECT_EQ(to_big.status, 0) << to_big.err;
    EXPECT_EQ(read_bytes(folder / "b.ply"), big);
    // Already text: copied unchanged.
    const CommandResult same = run_convert({"--to", "ascii", folder / "t.ply", folder / "c.ply"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(read_file(folder / "c.ply"), text);
}

// An empty PLY (no element lines) goes into each encoding; a header whose
// end_header is the file's last bytes is given its line end, in the style
// of the header's other lines, by a conversion and in place; a copy into
// its own encoding keeps its bytes.
TEST(ConvertEncodings, AnEmptyFileAndAnEndHeaderWithoutItsLineEnd) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> options;
        std::string output;
    };
    const std::string empty = "ply\nformat binary_little_endian 1.0\ncomment scan\nend_header\n";
    const std::string unended =
        "ply\r\nformat ascii 1.0\r\nelement vertex 0\r\nproperty float x\r\nend_header";
    const Case cases[] = {
        {"empty, to text",
         empty,
         {"--to", "ascii"},
         "ply\nformat ascii 1.0\ncomment scan\nend_header\n"},
        {"empty, by default",
         empty,
         {},
         "ply\nformat binary_big_endian 1.0\ncomment scan\nend_header\n"},
        {"empty, copied", empty, {"--to", "little"}, empty},
        {"no line end, to big-endian",
         unended,
         {"--to", "big"},
         "ply\r\nformat binary_big_endian 1.0\r\nelement vertex 0\r\nproperty float x\r\n"
         "end_header\r\n"},
        {"no line end, plain",
         unended,
         {"--plain-header"},
         "ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\nend_header\n"},
        {"no line end, copied", unended, {"--to", "ascii"}, unended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(folder / "in.ply", c.input);
        std::vector<std::string> arguments = c.options;
        arguments.push_back(folder / "in.ply");
        arguments.push_back(folder / "out.ply");
        const CommandResult result = run_convert(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(read_file(folder / "out.ply"), c.output);
    }
    write_file(folder / "in.ply", unended);
    const CommandResult in_place = run_convert({"--in-place", folder / "in.ply"});
    EXPECT_EQ(in_place.status, 0) << in_place.err;
    EXPECT_EQ(read_file(folder / "in.ply"),
              "ply\r\nformat binary_little_endian 1.0\r\nelement vertex 0\r\n"
              "property float x\r\nend_header\r\n");
}

TEST(ConvertEncodings, ARefusedTextBodySaysWhereAndWritesNothing) {
    TempFolder folder;
    write_file(folder / "bad.ply",
               "ply\r\nformat ascii 1.0\r\nelement vertex 3\r\nproperty uchar red\r\n"
               "end_header\r\n1\r\n2\r\n300\r\n");
    write_file(folder / "out.ply", "an older output");
    const CommandResult result = run_convert({folder / "bad.ply", folder / "out.ply"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "plyswap-convert: " + (folder / "bad.ply") +
                              ": line 8, element vertex, record 2, property red: \"300\" is out "
                              "of range for uchar (0 to 255)\n");
    EXPECT_EQ(read_file(folder / "out.ply"), "an older output");
    // Into a new file: none is made.
    EXPECT_EQ(run_convert({folder / "bad.ply", folder / "new.ply"}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "new.ply"));
}

// A face of millions of indices: one record of tens of megabytes in binary,
// one line of more in text.
TEST(ConvertEncodings, AVeryLongLineAndAHugeListKeepMemorySmall) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::uint32_t items = 2'000'000;  // several times slower there
#else
    constexpr std::uint32_t items = 20'000'000;
#endif
    TempFolder folder;
    {
        std::ofstream out(folder / "list.ply", std::ios::binary);
        out << "ply\nformat binary_little_endian 1.0\nelement face 1\n"
               "property list uint int vertex_indices\nend_header\n";
        const std::uint32_t count = items;
        out.write(reinterpret_cast<const char*>(&count), 4);
        std::vector<std::uint32_t> run(1 << 16);
        for (std::uint32_t i = 0; i < items; i += run.size()) {
            for (std::size_t k = 0; k < run.size(); ++k) {
                run[k] = i + static_cast<std::uint32_t>(k);
            }
            out.write(
                reinterpret_cast<const char*>(run.data()),
                static_cast<std::streamsize>(4 * std::min<std::size_t>(run.size(), items - i)));
        }
    }
    int status = -1;
    const long to_text =
        peak_kib_of({"--to", "ascii", folder / "list.ply", folder / "list.txt"}, folder, status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(std::filesystem::file_size(folder / "list.txt"), 4ull * items);
    const long to_binary = peak_kib_of({folder / "list.txt", folder / "back.ply"}, folder, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_bytes(folder / "back.ply"), read_bytes(folder / "list.ply"));
    EXPECT_LT(to_text, 64 * 1024);
    EXPECT_LT(to_binary, 64 * 1024);
}

}  // namespace
}  // namespace plyswap::testing
