// plyswap-convert against headers made to hurt: the largest headers checked
// and converted within the memory figure, with the whole JSON written.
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

}  // namespace
}  // namespace plyswap::testing
