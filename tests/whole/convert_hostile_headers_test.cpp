// plyswap-convert against headers made to hurt: an endless stream refused
// after its first bytes, header lines from a pipe bounded (from a file
// not), the largest headers checked and converted within the memory figure
// with the whole JSON written, and names with control bytes and cut
// comments shown as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/convert_run.h"
#include "support/temp_folder.h"

namespace plyswap::testing {
namespace {

// The figure the README gives for every header accepted.
constexpr long memory_figure_kib = 32 * 1024;

const std::string line_too_long =
    "longer than 1,048,576 bytes, the most a header line read from a pipe or device may hold";

CommandOptions input_from(const std::string& path) {
    CommandOptions options;
    options.standard_input = path;
    return options;
}

// A shell command line, for a stream made by other programs.
CommandResult shell(const std::string& command_line) {
    return run_command_line({"/bin/sh", "-c", command_line});
}

TEST(ConvertHostileHeaders, AnEndlessStreamThatCannotBePlyIsRefusedAfterItsFirstBytes) {
    TempFolder folder;
    const CommandOptions zeros = input_from("/dev/zero");
    const CommandResult converted = run_convert({"-", folder / "out.ply"}, zeros);
    EXPECT_EQ(converted.status, 1);
    EXPECT_EQ(converted.err,
              "plyswap-convert: standard input: Can not read this type of file\n"
              "plyswap-convert: standard input: Header does not have 'ply' as 1st line\n");
    EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{}) << "nothing is written";
    const CommandResult to_output = run_convert({"-", "-"}, zeros);
    EXPECT_EQ(to_output.status, 1);
    EXPECT_EQ(to_output.out, "");
    const CommandResult checked = run_convert({"--check", "-"}, zeros);
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out,
              "standard input: error: header line 1: Header does not have 'ply' as 1st line\n");
    EXPECT_EQ(checked.err, "");
    // A header line that never ends, through a pipe.
    const std::string endless_line =
        "(printf 'ply\\nformat ascii 1.0\\ncomment '; cat /dev/zero) | " + convert_command;
    const CommandResult line_checked = shell(endless_line + " --check -");
    EXPECT_EQ(line_checked.status, 1);
    EXPECT_EQ(line_checked.out,
              "standard input: error: header line 3: A line " + line_too_long + "\n");
    const CommandResult line_converted = shell(endless_line + " - " + (folder / "out.ply"));
    EXPECT_EQ(line_converted.status, 1);
    EXPECT_EQ(line_converted.err,
              "plyswap-convert: standard input: Can not read this type of file\n"
              "plyswap-convert: standard input: Header line 3 is " +
                  line_too_long + "\n");
    EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{});
}

TEST(ConvertHostileHeaders, ALongHeaderLineIsReadFromAFileButNotFromAPipe) {
    TempFolder folder;
    const std::string file = folder / "long.ply";
    write_file(file, "ply\nformat ascii 1.0\ncomment " + std::string(std::size_t{2} << 20, 'c') +
                         "\nelement vertex 1\nproperty float x\nend_header\n1.5\n");
    const std::string ok = ": ok, ASCII 1.0, vertex 1\n";
    EXPECT_EQ(run_convert({"--check", file}).out, file + ok);
    // Standard input from the file is a file too.
    EXPECT_EQ(run_convert({"--check", "-"}, input_from(file)).out, "standard input" + ok);
    const CommandResult piped = shell("cat '" + file + "' | " + convert_command + " --check -");
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out, "standard input: error: header line 3: A line " + line_too_long + "\n");
}

// 100,000 elements of one property each: a header of 3.4 MB.
void write_many_elements(const std::string& path, bool text) {
    std::ofstream out(path, std::ios::binary);
    out << "ply\nformat " << (text ? "ascii" : "binary_little_endian") << " 1.0\n";
    for (int e = 0; e < 100000; ++e) {
        out << "element e" << e << " 1\nproperty float x\n";
    }
    out << "end_header\n";
    for (int e = 0; e < 100000; ++e) {
        if (text) {
            out << "1.5\n";
        } else {
            out.write("\0\0\xc0\x3f", 4);
        }
    }
}

struct Measured {
    CommandResult result;
    long peak_kib;
};

// One run with its peak resident memory, as GNU time reports it.
Measured measured(const TempFolder& folder, const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"/usr/bin/time", "-f",           "%M", "-o",
                                     folder / "peak", convert_command};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Measured run{run_command_line(command), -1};
    run.peak_kib = std::stol(read_file(folder / "peak"));
    return run;
}

TEST(ConvertHostileHeaders, AHeaderOfAHundredThousandElementsStaysWithinTheMemoryFigure) {
    TempFolder folder;
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text ? "ASCII" : "binary");
        const std::string file = folder / "many.ply";
        write_many_elements(file, text);
        const Measured lines = measured(folder, {"--check", file});
        EXPECT_EQ(lines.result.status, 0) << lines.result.out.substr(0, 200);
        EXPECT_EQ(lines.result.out.substr(0, file.size() + 5), file + ": ok,");
        const Measured json = measured(folder, {"--check", "--json", file});
        EXPECT_EQ(json.result.status, 0);
        // The JSON is whole: every element, with its property.
        std::istringstream json_lines(json.result.out);
        std::string line;
        std::getline(json_lines, line);
        const nlohmann::json object = nlohmann::json::parse(line);
        ASSERT_EQ(object["elements"].size(), 100000u);
        EXPECT_EQ(object["elements"][99999],
                  (nlohmann::json{{"name", "e99999"},
                                  {"count", 1},
                                  {"properties",
                                   nlohmann::json::array({{{"name", "x"}, {"type", "float"}}})}}));
        const Measured converted =
            measured(folder, {"--to", text ? "little" : "ascii", file, folder / "out.ply"});
        EXPECT_EQ(converted.result.status, 0) << converted.result.err;
        // Each record, 1.5, is four bytes either way: only the format line changes.
        const auto in_size = static_cast<std::int64_t>(std::filesystem::file_size(file));
        const auto out_size =
            static_cast<std::int64_t>(std::filesystem::file_size(folder / "out.ply"));
        EXPECT_EQ(out_size - in_size, text ? 15 : -15);
        std::printf("[ memory   ] %s: --check %ld KiB, --json %ld KiB, conversion %ld KiB\n",
                    text ? "ASCII" : "binary", lines.peak_kib, json.peak_kib, converted.peak_kib);
#if !defined(__SANITIZE_ADDRESS__)
        // An instrumented build keeps freed memory in quarantine: the figure
        // holds for the tool itself.
        EXPECT_LT(lines.peak_kib, memory_figure_kib);
        EXPECT_LT(json.peak_kib, memory_figure_kib);
        EXPECT_LT(converted.peak_kib, memory_figure_kib);
#endif
    }
}

// Past the 262,144 properties listed, the JSON says how many more there were.
TEST(ConvertHostileHeaders, JsonCountsThePropertiesPastThoseListed) {
    TempFolder folder;
    const std::string file = folder / "wide.ply";
    constexpr int properties = 262144 + 3;
    {
        std::ofstream out(file, std::ios::binary);
        out << "ply\nformat binary_little_endian 1.0\nelement vertex 1\n";
        for (int p = 0; p < properties; ++p) {
            out << "property uchar p" << p << "\n";
        }
        out << "end_header\n" << std::string(properties, '\x07');
    }
    const CommandResult result = run_convert({"--check", "--json", file});
    EXPECT_EQ(result.status, 0) << result.out.substr(0, 300);
    const nlohmann::json object = nlohmann::json::parse(result.out);
    ASSERT_EQ(object["elements"].size(), 1u);
    EXPECT_EQ(object["elements"][0]["properties"].size(), 262144u);
    EXPECT_EQ(object["elements"][0]["properties"][262143]["name"], "p262143");
    EXPECT_EQ(object["more_properties"], 3);
    EXPECT_EQ(object["body_bytes"], properties);
}

TEST(ConvertHostileHeaders, JsonShowsWholeNamesAndMarksWhatItCut) {
    TempFolder folder;
    const std::string file = folder / "named.ply";
    const std::string comment(2000, 'c');
    write_file(file, "ply\nformat binary_little_endian 1.0\ncomment " + comment +
                         "\ncomment short\nobj_info " + std::string(1500, 'o') + "\nelement vert" +
                         std::string(1, '\0') +
                         "ex 1\nproperty uchar a\x01"
                         "b\nend_header\n\x07");
    const CommandResult result = run_convert({"--check", "--json", file});
    EXPECT_EQ(result.status, 4);
    const nlohmann::json object = nlohmann::json::parse(result.out);
    EXPECT_EQ(object["elements"][0]["name"], std::string("vert\0ex", 7));
    EXPECT_EQ(object["elements"][0]["properties"][0]["name"],
              "a\x01"
              "b");
    // What is kept of a comment is its line's first 1,024 bytes.
    EXPECT_EQ(object["comments"][0], comment.substr(0, 1024 - 8));
    EXPECT_EQ(object["comments"][1], "short");
    EXPECT_EQ(object["comments_cut"], (nlohmann::json::array({{{"index", 0}, {"length", 2000}}})));
    EXPECT_EQ(object["obj_info_cut"], (nlohmann::json::array({{{"index", 0}, {"length", 1500}}})));
    ASSERT_EQ(object["problems"].size(), 2u);
    EXPECT_EQ(object["problems"][0]["message"], "a control byte (\\x00) in the line");
    EXPECT_EQ(object["problems"][0]["position"], (nlohmann::json{{"header_line", 6}}));
    EXPECT_EQ(object["problems"][1]["position"], (nlohmann::json{{"header_line", 7}}));
    // A file with nothing cut says nothing of cuts.
    const std::string plain = folder / "plain.ply";
    write_file(plain,
               "ply\nformat ascii 1.0\ncomment short\nelement v 1\nproperty float x\n"
               "end_header\n1\n");
    const nlohmann::json plain_object =
        nlohmann::json::parse(run_convert({"--check", "--json", plain}).out);
    EXPECT_FALSE(plain_object.contains("comments_cut"));
    EXPECT_FALSE(plain_object.contains("obj_info_cut"));
    EXPECT_FALSE(plain_object.contains("more_properties"));
    // People read the control bytes escaped, each message on its line.
    const CommandResult lines = run_convert({"--check", file});
    EXPECT_EQ(lines.out, file + ": warning: header line 6: a control byte (\\x00) in the line\n" +
                             file +
                             ": warning: header line 7: a control byte (\\x01) in the line\n");
}

}  // namespace
}  // namespace plyswap::testing
