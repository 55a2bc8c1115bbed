// plyswap-convert --stats as a script runs it: the whole output for a small
// file in each encoding, with and without --check; the JSON read back field
// by field, splats' kind too; the check's exit statuses; what it refuses to
// go with; the largest headers within the memory figure, their JSON whole.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/convert_run.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"
#include "support/typed_ply.h"

namespace plyswap::testing {
namespace {

// Runs plyswap-convert with --stats on PLY files built in a temporary folder and compares the
// status, both output streams and the parsed JSON with figures worked out by hand. The small files
// come from element tables handed to typed_ply, and small_mesh serves both the text and the JSON
// test, so changing a value there moves the expected figures in both. JSON output goes through
// json_lines, one object a line in the order of the files named. The memory test writes its very
// wide files straight to disk and runs the command under a timer that reports its peak. Each test
// owns its TempFolder, so no files are shared between tests.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

// The figure the README gives for every header accepted.
constexpr long memory_figure_kib = 32 * 1024;

// Three vertices, each with a NaN or infinite coordinate; a triangle and a quad.
std::vector<TypedElement> small_mesh() {
    // Each row lists its values in property order, a list as its count and then its items. With
    // uchar counts and int items the faces take 1 + 3 * 4 = 13 and 1 + 4 * 4 = 17 bytes. The quad
    // names vertex 1 twice, which makes the seven items add up to 7 and their mean exactly 1.
    return {{"vertex",
             {{"float", "x"}, {"float", "y"}, {"float", "z"}, {"uchar", "red"}},
             {{0, 2, inf_value, 10}, {1.5, nan_value, 0.25, 20}, {-2, 4, -inf_value, 255}}},
            {"face", {{"int", "vertex_indices", "uchar"}}, {{3, 0, 1, 2}, {4, 0, 1, 2, 1}}}};
}

// Parses each line by itself, so an object spread over several lines, or a blank line, makes parse
// throw and fails the test. The newline that ends the output adds no extra entry, and the callers
// check the number of objects before they index into them.
std::vector<nlohmann::json> json_lines(const std::string& out) {
    std::vector<nlohmann::json> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(nlohmann::json::parse(line));
    }
    return objects;
}

TEST(ConvertStats, TheLinesOfASmallFileInEveryEncoding) {
    TempFolder folder;
    for (const NamedEncoding& encoding : every_encoding) {
        SCOPED_TRACE(encoding.name);
        const std::string file = folder / (std::string(encoding.name) + ".ply");
        write_bytes(file, typed_ply(small_mesh(), encoding.encoding));
        const bool text = encoding.encoding == ply::Encoding::ascii;
        // Built from the same elements and encoding as the file itself, so the header's length and
        // line count give the place of the first record without a fixed number that a change to
        // small_mesh would break.
        const std::string header = typed_header(small_mesh(), encoding.encoding);
        const std::string words = text ? "ASCII 1.0"
                                  : encoding.encoding == ply::Encoding::binary_big_endian
                                      ? "binary big-endian 1.0"
                                      : "binary little-endian 1.0";
        // Where the first vertex lies: the line after the header's, or the
        // byte after its last.
        const std::string first_vertex =
            text ? "line " + std::to_string(std::count(header.begin(), header.end(), '\n') + 1)
                 : "at byte " + std::to_string(header.size());
        // The note counts vertices, not coordinates, and each vertex counts once: infinite z in
        // records 0 and 2, NaN y in record 1, three in all.
        const std::string note = file +
                                 ": note: element vertex: 3 vertices with a NaN or infinite x, y "
                                 "or z; the first in record 0, " +
                                 first_vertex + "\n";
        // NaN and infinite values stay out of the range and the mean: y has 2 and 4 left, so its
        // mean is 6 / 2 = 3, and z has only 0.25 left. For x the mean is (0 + 1.5 - 2) / 3. Record
        // sizes are expected for the binary encodings only; the text form gives just the number of
        // records.
        const std::string figures =
            file + ": " + words + ", polygon mesh\n" +  //
            file + ": element vertex: 3 records" + (text ? "" : " of 13 bytes") + "\n" + file +
            ":   x (float): -2 to 1.5, mean -0.16666666666666666; no NaN or infinite values\n" +
            file +
            ":   y (float): 2 to 4, mean 3; 1 NaN, the first in record 1; no infinite values\n" +
            file +
            ":   z (float): 0.25 to 0.25, mean 0.25; no NaN; 2 infinite, the first in record 0\n" +
            file + ":   red (uchar): 10 to 255, mean 95\n" +  //
            file + ": element face: 2 records" + (text ? "" : " of 13 to 17 bytes") + "\n" + file +
            ":   vertex_indices (list uchar int): counts 3 to 4 (1 triangle, 1 quad, 0 others); "
            "items 0 to 2, mean 1\n";
        // The whole of standard output is compared, so the order counts too: the note about
        // coordinates comes before the figures. A note alone leaves the status at 0 and standard
        // error empty.
        const CommandResult stats = run_convert({"--stats", file});
        EXPECT_EQ(stats.status, 0) << stats.err;
        EXPECT_EQ(stats.out, note + figures);
        EXPECT_EQ(stats.err, "");
        // With both options the verdict line comes first, then the note once, not once for each
        // option, then the figures.
        const CommandResult both = run_convert({"--check", "--stats", file});
        EXPECT_EQ(both.status, 0);
        EXPECT_EQ(both.out, file + ": ok, " + words + ", vertex 3, face 2\n" + note + figures);
        // --stats adds to what --check says, changing none of it.
        const CommandResult checked = run_convert({"--check", file});
        EXPECT_EQ(checked.out, file + ": ok, " + words + ", vertex 3, face 2\n" + note);
    }
}

TEST(ConvertStats, JsonReadBackFieldByField) {
    TempFolder folder;
    const std::string sound = folder / "sound.ply";
    const std::string warned = folder / "warned.ply";
    const std::string missing = folder / "missing.ply";
    write_bytes(sound, typed_ply(small_mesh(), ply::Encoding::binary_little_endian));
    // One byte more than the records need, which turns this file's verdict into warnings while its
    // records stay the same as those of the first file.
    write_bytes(warned,
                concat_bytes(typed_ply(small_mesh(), ply::Encoding::binary_big_endian), {0}));
    const CommandResult result = run_convert({"--stats", "--json", sound, warned, missing});
    // The missing file decides the status for the whole run, over the warning of the file before
    // it; the two files that can be read still get their objects.
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "plyswap-convert: " + missing + ": No such file or directory\n");
    const std::vector<nlohmann::json> objects = json_lines(result.out);
    ASSERT_EQ(objects.size(), 3u);

    const nlohmann::json& object = objects[0];
    // The check's fields, as --check --json gives them.
    EXPECT_EQ(object["file"], sound);
    EXPECT_EQ(object["verdict"], "ok");
    EXPECT_EQ(object["encoding"], "binary_little_endian");
    EXPECT_EQ(object["elements"][0]["count"], 3);
    // Three vertices have a bad coordinate, yet they make one problem between them, and the
    // verdict above stays ok.
    ASSERT_EQ(object["problems"].size(), 1u);
    EXPECT_EQ(object["problems"][0]["kind"], "non_finite_coordinate");
    const nlohmann::json& stats = object["stats"];
    // Comparing the whole object also catches a field too many. The mesh has a red property but no
    // green or blue, and that leaves colours false.
    EXPECT_EQ(stats["kind"],
              (nlohmann::json{{"name", "polygon_mesh"}, {"normals", false}, {"colours", false}}));
    ASSERT_EQ(stats["elements"].size(), 2u);
    const nlohmann::json& vertex = stats["elements"][0];
    EXPECT_EQ(vertex["name"], "vertex");
    EXPECT_EQ(vertex["records_read"], 3);
    EXPECT_EQ(vertex["record_bytes"], (nlohmann::json{{"smallest", 13}, {"largest", 13}}));
    EXPECT_EQ(vertex["figured"], true);
    ASSERT_EQ(vertex["properties"].size(), 4u);
    const nlohmann::json& x = vertex["properties"][0];
    EXPECT_EQ(x["name"], "x");
    EXPECT_EQ(x["values"], 3);
    EXPECT_EQ(x["smallest"], -2.0);
    EXPECT_EQ(x["largest"], 1.5);
    // A third has no exact double, so this comparison allows a few units in the last place; the
    // means that come out exact are compared with plain equality.
    EXPECT_DOUBLE_EQ(x["mean"].get<double>(), -0.5 / 3);
    EXPECT_EQ(x["nan"], 0);
    // The field has to be there and hold null. These objects are const, so operator[] cannot add a
    // missing key, and looking one up breaks the library's precondition.
    EXPECT_EQ(x["first_nan_record"], nullptr);
    EXPECT_EQ(x["infinite"], 0);
    EXPECT_EQ(x["first_infinite_record"], nullptr);
    const nlohmann::json& y = vertex["properties"][1];
    EXPECT_EQ(y["nan"], 1);
    EXPECT_EQ(y["first_nan_record"], 1);
    EXPECT_EQ(y["mean"], 3.0);
    const nlohmann::json& z = vertex["properties"][2];
    EXPECT_EQ(z["infinite"], 2);
    EXPECT_EQ(z["first_infinite_record"], 0);
    EXPECT_EQ(z["smallest"], 0.25);
    // An integer has no NaN to count.
    const nlohmann::json& red = vertex["properties"][3];
    // Equality with the whole object shows that the nan and infinite fields are left out for an
    // integer property, not given as 0. The mean is (10 + 20 + 255) / 3 = 95.
    EXPECT_EQ(
        red,
        (nlohmann::json{
            {"name", "red"}, {"values", 3}, {"smallest", 10}, {"largest", 255}, {"mean", 95}}));
    const nlohmann::json& face = stats["elements"][1];
    EXPECT_EQ(face["records_read"], 2);
    EXPECT_EQ(face["record_bytes"], (nlohmann::json{{"smallest", 13}, {"largest", 17}}));
    const nlohmann::json& indices = face["properties"][0];
    // For a list property the values are the items of its lists together, 3 + 4 = 7; the number of
    // lists stands under counts.
    EXPECT_EQ(indices["values"], 7);
    EXPECT_EQ(indices["smallest"], 0);
    EXPECT_EQ(indices["largest"], 2);
    EXPECT_EQ(indices["mean"], 1);
    EXPECT_EQ(indices["counts"], (nlohmann::json{{"lists", 2},
                                                 {"smallest", 3},
                                                 {"largest", 4},
                                                 {"triangles", 1},
                                                 {"quads", 1},
                                                 {"others", 0}}));

    // The same figures from the other byte order, with its warning.
    EXPECT_EQ(objects[1]["verdict"], "warnings");
    // Compares everything under stats at once, so neither the byte order nor the byte after the
    // last record may show in the figures.
    EXPECT_EQ(objects[1]["stats"], stats);
    // A file that cannot be read has its object too, and no figures.
    EXPECT_EQ(objects[2]["verdict"], "unreadable");
    EXPECT_FALSE(objects[2].contains("stats"));
}

TEST(ConvertStats, SplatsKindInJson) {
    TempFolder folder;
    std::vector<TypedProperty> common;
    for (const char* name : {"x", "y", "z", "nx", "ny", "nz", "f_dc_0", "f_dc_1", "f_dc_2"}) {
        common.push_back({"float", name});
    }
    // Three colour channels of spherical harmonics up to degree 3 have 3 * (4 * 4 - 1) = 45
    // coefficients besides the f_dc ones, which is where the sh_degree of 3 expected below comes
    // from.
    for (int k = 0; k < 45; ++k) {
        common.push_back({"float", "f_rest_" + std::to_string(k)});
    }
    for (const char* name :
         {"opacity", "scale_0", "scale_1", "scale_2", "rot_0", "rot_1", "rot_2", "rot_3"}) {
        common.push_back({"float", name});
    }
    std::vector<TypedProperty> doubled = common;
    // Index 3 is nx, after x, y and z. Only its type changes, so the names still make the file
    // splats while the layout is no longer the common one.
    doubled[3].type = "double";
    const std::string splat = folder / "splat.ply";
    const std::string other = folder / "other.ply";
    // The one record needs a value for each property: 9 before the f_rest ones, 45 of those and 8
    // after them make 62. A change to the lists above has to change this number and the index 61
    // checked below.
    write_bytes(splat, typed_ply({{"vertex", common, {std::vector<double>(62, 0.5)}}},
                                 ply::Encoding::binary_little_endian));
    write_bytes(other, typed_ply({{"vertex", doubled, {}}}, ply::Encoding::ascii));
    const CommandResult result = run_convert({"--stats", "--json", splat, other});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<nlohmann::json> objects = json_lines(result.out);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["stats"]["kind"], (nlohmann::json{{"name", "gaussian_splats"},
                                                           {"normals", true},
                                                           {"colours", false},
                                                           {"rest_properties", 45},
                                                           {"sh_degree", 3},
                                                           {"common_layout", true}}));
    EXPECT_EQ(objects[0]["stats"]["elements"][0]["properties"][61]["mean"], 0.5);
    EXPECT_EQ(objects[1]["stats"]["kind"],
              (nlohmann::json{{"name", "gaussian_splats"},
                              {"normals", true},
                              {"colours", false},
                              {"rest_properties", 45},
                              {"sh_degree", 3},
                              {"common_layout", false},
                              {"layout_difference", "nx is not a float"}}));
    // No records: no values, nothing to take a mean of.
    EXPECT_EQ(objects[1]["stats"]["elements"][0]["properties"][0],
              (nlohmann::json{{"name", "x"},
                              {"values", 0},
                              {"smallest", nullptr},
                              {"largest", nullptr},
                              {"mean", nullptr},
                              {"nan", 0},
                              {"first_nan_record", nullptr},
                              {"infinite", 0},
                              {"first_infinite_record", nullptr}}));
    const CommandResult lines = run_convert({"--stats", splat, other});
    // The first file's line opens the output, so its start can be checked exactly; the second
    // file's lines come after all the figures of the first and are looked for anywhere.
    EXPECT_TRUE(lines.out.starts_with(splat +
                                      ": binary little-endian 1.0, 3D Gaussian splats, "
                                      "spherical-harmonic degree 3, in the common layout\n"))
        << lines.out;
    EXPECT_TRUE(contains(lines.out, other +
                                        ": ASCII 1.0, 3D Gaussian splats, spherical-harmonic "
                                        "degree 3, not in the common layout (nx is not a float)\n"))
        << lines.out;
    EXPECT_TRUE(contains(lines.out, other + ":   x (float): no values\n")) << lines.out;
}

TEST(ConvertStats, TheChecksExitStatusesAndWhatItTakesNot) {
    TempFolder folder;
    const std::string sound = folder / "sound.ply";
    const std::string warned = folder / "warned.ply";
    const std::string broken = folder / "broken.ply";
    const std::string missing = folder / "missing.ply";
    write_bytes(sound, typed_ply({{"vertex", {{"float", "x"}}, {{1}}}}, ply::Encoding::ascii));
    // The header still declares one record, so the added line lies after the last one and earns a
    // warning, not a second vertex.
    write_bytes(warned, concat_bytes(read_bytes(sound), bytes_of("2\n")));
    write_file(broken,
               "ply\nformat ascii 1.0\nelement vertex 2\nproperty uchar c\nend_header\n1\n300\n");
    struct Case {
        std::vector<std::string> files;
        int status;
    };
    // The status is not the largest number: an unreadable file (3) outranks a refused one (1),
    // which outranks a warning (4), which outranks 0. A sound file named last does not lower what
    // came before it.
    for (const Case& c :
         {Case{{sound}, 0}, Case{{warned}, 4}, Case{{broken}, 1}, Case{{missing}, 3},
          Case{{sound, warned}, 4}, Case{{warned, broken, sound}, 1}, Case{{broken, missing}, 3}}) {
        std::vector<std::string> arguments{"--stats"};
        arguments.insert(arguments.end(), c.files.begin(), c.files.end());
        EXPECT_EQ(run_convert(arguments).status, c.status) << c.files.back();
        // The same files go through --check, so the two options are held to the same status case
        // by case.
        arguments[0] = "--check";
        EXPECT_EQ(run_convert(arguments).status, c.status) << c.files.back();
    }
    // A file that is refused says why, and has no figures.
    const CommandResult refused = run_convert({"--stats", broken});
    // The record read before the error still counts: c has the single value 1 from record 0, and
    // the 300 that stopped the reading enters neither the range nor the mean.
    EXPECT_EQ(refused.out, broken +
                               ": error: line 7, element vertex, record 1, property c: \"300\" is "
                               "out of range for uchar (0 to 255)\n" +
                               broken + ": ASCII 1.0, no kind of file known from its properties\n" +
                               broken + ": element vertex: 1 of 2 records read whole\n" + broken +
                               ":   c (uchar): 1 to 1, mean 1\n");
    // Figures change nothing, and take no option that would.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--stats", "--in-place", sound},
          std::vector<std::string>{"--stats", "--to", "little", sound},
          std::vector<std::string>{"--stats", "--keep", "vertex", sound, folder / "out.ply"}}) {
        const CommandResult usage = run_convert(arguments);
        EXPECT_EQ(usage.status, 2) << arguments[1];
        EXPECT_TRUE(
            usage.err.starts_with("plyswap-convert: --stats changes nothing: it takes no "
                                  "--in-place, --merge, --repair, --to or "
                                  "option that reshapes\n"))
            << usage.err;
    }
    EXPECT_EQ(read_bytes(sound),
              typed_ply({{"vertex", {{"float", "x"}}, {{1}}}}, ply::Encoding::ascii));
    // The complete list of names shows that the refused runs left neither out.ply nor a temporary
    // file behind. The missing file was only ever a name.
    EXPECT_EQ(folder_names(folder.path()),
              (std::vector<std::string>{"broken.ply", "sound.ply", "warned.ply"}));
}

struct Measured {
    CommandResult result;
    long peak_kib;
};

// Runs the command under GNU time, whose %M is the largest resident set in KiB. The -o file keeps
// that number out of the command's own standard error, and it is read only after the run has
// ended. Each call writes the same file anew, so calls sharing a folder must not overlap.
Measured measured(const TempFolder& folder, const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"/usr/bin/time", "-f",           "%M", "-o",
                                     folder / "peak", convert_command};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Measured run{run_command_line(command), -1};
    run.peak_kib = std::stol(read_file(folder / "peak"));
    return run;
}

// A header of `properties` properties of one element, written with its
// records: `value` as text, or `bytes` a value.
void write_wide(const std::string& path, int properties, int records, const std::string& type,
                bool text, const std::string& value, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << "ply\nformat " << (text ? "ascii" : "binary_little_endian") << " 1.0\nelement vertex "
        << records << "\n";
    for (int p = 0; p < properties; ++p) {
        out << "property " << type << " p" << p << "\n";
    }
    out << "end_header\n";
    for (int r = 0; r < records; ++r) {
        for (int p = 0; p < properties; ++p) {
            // The inner parentheses matter: a space goes before each text value but the first,
            // while binary values follow one another with nothing between them, as the format
            // needs.
            out << (text ? (p == 0 ? "" : " ") + value : bytes);
        }
        out << (text ? "\n" : "");
    }
}

TEST(ConvertStats, TheLargestHeadersStayWithinTheMemoryFigureTheirJsonWhole) {
    TempFolder folder;
    struct Case {
        const char* name;
        int properties;
        std::string type;
        bool text;
        std::string value;
        std::string bytes;
        double mean;  // of the last property listed; NaN: none
    };
    // The length is given because the bytes begin with a zero, at which a plain C string would end
    // and leave this one empty.
    const std::string nan_bits("\x00\x00\xc0\x7f", 4);
    // Three cases sit exactly at 262,144 properties, the most that are figured one by one, and the
    // last goes three past it. NaN floats make the nan counts and first records be filled in for
    // each property, both in binary and as text.
    for (const Case& c :
         {Case{"262,144 uchar", 262144, "uchar", false, "", "\x07", 7},
          Case{"262,144 NaN floats", 262144, "float", false, "", nan_bits, nan_value},
          Case{"262,144 NaN floats as text", 262144, "float", true, "nan", "", nan_value},
          Case{"262,147 uchar, 3 not kept", 262147, "uchar", false, "", "\x07", 7}}) {
        SCOPED_TRACE(c.name);
        const std::string file = folder / "wide.ply";
        write_wide(file, c.properties, 2, c.type, c.text, c.value, c.bytes);
        const Measured lines = measured(folder, {"--stats", file});
        // A failure shows only the first 300 characters, since the output has a line for each of
        // the 262,144 properties.
        EXPECT_EQ(lines.result.status, 0) << lines.result.out.substr(0, 300);
        const Measured json = measured(folder, {"--stats", "--json", file});
        EXPECT_EQ(json.result.status, 0);
        // Parsing throws on JSON that is cut off, so getting past this line already shows that the
        // output is whole.
        const nlohmann::json object = nlohmann::json::parse(json.result.out);
        const nlohmann::json& element = object["stats"]["elements"][0];
        EXPECT_EQ(element["records_read"], 2);
        if (c.properties > 262144) {
            // Past the properties kept one by one, none is figured.
            EXPECT_EQ(element["figured"], false);
            EXPECT_EQ(element["properties"], nlohmann::json::array());
        } else {
            EXPECT_EQ(element["figured"], true);
            ASSERT_EQ(element["properties"].size(), 262144u);
            const nlohmann::json& last = element["properties"][262143];
            EXPECT_EQ(last["name"], "p262143");
            EXPECT_EQ(last["values"], 2);
            // NaN compares unequal even to itself, so the marker for no mean has to be tested with
            // isnan. Both records hold NaN here, so the count is 2, the first is record 0 and the
            // mean is null.
            if (std::isnan(c.mean)) {
                EXPECT_EQ(last["nan"], 2);
                EXPECT_EQ(last["first_nan_record"], 0);
                EXPECT_EQ(last["mean"], nullptr);
            } else {
                EXPECT_EQ(last["mean"], c.mean);
            }
        }
        std::printf("[ memory   ] %s: --stats %ld KiB, --stats --json %ld KiB\n", c.name,
                    lines.peak_kib, json.peak_kib);
#if !defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer's shadow memory and padding count towards the resident size, so the
        // limit is checked only in builds without it; the figures are printed either way.
        EXPECT_LT(lines.peak_kib, memory_figure_kib);
        EXPECT_LT(json.peak_kib, memory_figure_kib);
#endif
    }
    // 131,072 elements of one float each, their figures one by one.
    const std::string many = folder / "many.ply";
    {
        // The stream lives in a block of its own so that it is flushed and closed before the
        // command reads the file.
        std::ofstream out(many, std::ios::binary);
        out << "ply\nformat binary_little_endian 1.0\n";
        for (int e = 0; e < 131072; ++e) {
            out << "element e" << e << " 1\nproperty float x\n";
        }
        out << "end_header\n";
        // The records follow the header in the order of its elements, one float for each, so the
        // values need a second loop after end_header.
        for (int e = 0; e < 131072; ++e) {
            out.write("\0\0\xc0\x3f", 4);  // 1.5
        }
    }
    const Measured json = measured(folder, {"--stats", "--json", many});
    EXPECT_EQ(json.result.status, 0);
    const nlohmann::json object = nlohmann::json::parse(json.result.out);
    ASSERT_EQ(object["stats"]["elements"].size(), 131072u);
    // The last element is checked because it would be the first to go missing or wrong if the
    // figures stopped short.
    EXPECT_EQ(object["stats"]["elements"][131071]["properties"][0]["mean"], 1.5);
    std::printf("[ memory   ] 131,072 elements: --stats --json %ld KiB\n", json.peak_kib);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(json.peak_kib, memory_figure_kib);
#endif
}

}  // namespace
}  // namespace plyswap::testing
