// plyswap-convert reshaping and merging, as a user runs it: a splat file cut
// down to the properties most readers need, each value bit for bit; in
// place; choices that name nothing, or clash, are wrong usage and touch
// nothing; a value a cast cannot hold refuses the file and leaves OUTPUT as
// it was; merges of files, and of what cannot be merged; the summary says
// what changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/convert_run.h"
#include "support/declared_ply.h"
#include "support/temp_folder.h"

namespace plyswap::testing {
namespace {

// The properties of a splat of degree 3: position, normals, the colour's
// three and forty-five more coefficients, opacity, scale and rotation.
std::vector<PlyProperty> splat_properties() {
    // The order here is the order of the values in every record, and only() relies on that. The
    // three groups add up to 9 + 45 + 8 = 62 properties, a number the first test asserts before it
    // uses them.
    std::vector<PlyProperty> properties;
    for (const char* name : {"x", "y", "z", "nx", "ny", "nz", "f_dc_0", "f_dc_1", "f_dc_2"}) {
        properties.push_back({"float", name});
    }
    for (int k = 0; k < 45; ++k) {
        properties.push_back({"float", "f_rest_" + std::to_string(k)});
    }
    for (const char* name :
         {"opacity", "scale_0", "scale_1", "scale_2", "rot_0", "rot_1", "rot_2", "rot_3"}) {
        properties.push_back({"float", name});
    }
    return properties;
}

// The file has a single element, vertex, which is why only() can work on elements[0] alone. `next`
// starts at 1 in every call and is handed to make_element together with the number of points.
PlyFile splat(std::size_t points) {
    std::uint64_t next = 1;
    PlyFile file;
    file.preamble = {};
    file.elements.push_back(make_element("vertex", splat_properties(), points, {}, next));
    return file;
}

// The file with only the properties whose names `keep` accepts.
template <typename Keep>
PlyFile only(const PlyFile& file, Keep keep) {
    // The copy brings the preamble and the number of records along; its properties and values are
    // then emptied and filled again from `file`, which stays unchanged.
    PlyFile out = file;
    PlyElement& element = out.elements[0];
    element.properties.clear();
    // Positions in the original property list, in rising order, so what is kept stays in its
    // original order.
    std::vector<std::size_t> kept;
    for (std::size_t p = 0; p < file.elements[0].properties.size(); ++p) {
        if (keep(file.elements[0].properties[p].name)) {
            kept.push_back(p);
            element.properties.push_back(file.elements[0].properties[p]);
        }
    }
    for (std::size_t r = 0; r < element.records.size(); ++r) {
        element.records[r].clear();
        for (const std::size_t p : kept) {
            // Read from `file`, as the copy's record has just been cleared. Value p of a record
            // belongs to property p, so the one list of positions serves both header and records.
            element.records[r].push_back(file.elements[0].records[r][p]);
        }
    }
    return out;
}

// The expected file is made without the tool: only() filters the properties in memory and
// encode_declared writes them, so the comparison covers the header as well as each value.
TEST(ConvertReshape, ASplatKeepsItsOtherFourteenPropertiesBitForBit) {
    TempFolder folder;
    const PlyFile file = splat(1000);
    ASSERT_EQ(file.elements[0].properties.size(), 62u);
    const std::string in = folder / "splat.ply";
    const std::string out = folder / "small.ply";
    write_bytes(in, encode_declared(file, ByteOrder::little));
    const PlyFile expected = only(file, [](const std::string& name) {
        // The same choice as the patterns given to --drop: the 45 f_rest_ names, and two-letter
        // names starting with n, which are nx, ny and nz. That leaves 62 - 45 - 3 = 14.
        return !name.starts_with("f_rest_") && !(name.size() == 2 && name[0] == 'n');
    });
    ASSERT_EQ(expected.elements[0].properties.size(), 14u);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string written;
        ByteOrder order;
    };
    // The in-place case has to come last, because it overwrites the input that the other two read.
    for (const Case& c :
         {Case{"into another file",
               {"--drop", "vertex.f_rest_*,vertex.n?", in, out},
               out,
               ByteOrder::little},
          Case{"as two options, in the other byte order",
               {"--drop", "vertex.f_rest_*", "--drop", "vertex.n?", "--to", "big", in, out},
               out,
               ByteOrder::big},
          Case{"in place",
               {"--in-place", "--drop", "vertex.f_rest_*,vertex.n?", in},
               in,
               ByteOrder::little}}) {
        SCOPED_TRACE(c.name);
        const CommandResult result = run_convert(c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        // `written` is the input itself for the in-place case and OUTPUT for the others.
        EXPECT_TRUE(read_bytes(c.written) == encode_declared(expected, c.order));
        EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
    }
}

// Each row gives only the option and its value; the loop adds the same input and an OUTPUT that
// already holds text, so a run that wrote anything there would be noticed.
TEST(ConvertReshape, WrongChoicesAreUsageErrorsAndTouchNothing) {
    TempFolder folder;
    const std::string in = folder / "splat.ply";
    const std::string out = folder / "out.ply";
    write_bytes(in, encode_declared(splat(3), ByteOrder::little));
    write_file(out, "the output before");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string says;
    };
    // Status 2 is for a choice that is wrong in itself or does not fit the file's header, and 1 is
    // for a value in the file that the chosen type cannot hold. The rename without `=` is refused
    // with no file name in its message, since the fault shows in the option alone. Renaming x to y
    // clashes because the splat already has a y.
    const std::vector<Case> cases = {
        {{"--drop", "vertex.f_rst_*"},
         2,
         "plyswap-convert: " + in +
             ": --drop 'vertex.f_rst_*' matches no element or property\n"
             "Try 'plyswap-convert --help' for more information.\n"},
        {{"--rename", "vertex.x=y"},
         2,
         "plyswap-convert: " + in +
             ": --rename: two properties of element 'vertex' would be called 'y'\n"
             "Try 'plyswap-convert --help' for more information.\n"},
        {{"--rename", "vertex.x"},
         2,
         "plyswap-convert: --rename 'vertex.x': give OLD=NEW\n"
         "Try 'plyswap-convert --help' for more information.\n"},
        {{"--cast", "vertex.x=real"},
         2,
         "plyswap-convert: " + in +
             ": --cast 'vertex.x=real': 'real' is no type word\n"
             "Try 'plyswap-convert --help' for more information.\n"},
        {{"--cast", "vertex.x=uchar"}, 1, "plyswap-convert: " + in + ": byte "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(in);
        arguments.push_back(out);
        const CommandResult result = run_convert(arguments);
        EXPECT_EQ(result.status, c.status);
        // Only the beginning is compared, which lets the cast row stop at `byte ` and leave the
        // offset and the rest of the message open.
        EXPECT_TRUE(result.err.starts_with(c.says)) << result.err;
        EXPECT_EQ(read_file(out), "the output before");
        EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
    }
    // Options that do not go together.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--check", "--drop", "vertex.x", in},
          std::vector<std::string>{"--merge", "--in-place", in, in},
          std::vector<std::string>{"--merge", "-", out}}) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        // Each of these options is accepted elsewhere in the tests; it is the combination that has
        // to end as wrong usage.
        EXPECT_EQ(run_convert(arguments).status, 2);
    }
}

TEST(ConvertReshape, MergesJoinFilesAndRefuseWhatDiffers) {
    TempFolder folder;
    const std::string a = folder / "a.ply";
    const std::string b = folder / "b.ply";
    const std::string text = folder / "b.txt.ply";
    const std::string out = folder / "out.ply";
    write_file(a,
               "ply\nformat ascii 1.0\ncomment part one\nelement vertex 2\nproperty float x\n"
               "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
               "1\n2\n2 0 1\n");
    write_file(b,
               "ply\nformat ascii 1.0\ncomment part two\nelement vertex 3\nproperty float x\n"
               "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
               "3\n4\n5\n2 0 2\n3 0 1 2\n");
    // Despite its name, `text` is b in big-endian binary, so the merge that follows has to join
    // inputs of different encodings.
    ASSERT_EQ(run_convert({"--to", "big", b, text}).status, 0);
    // The same file may be given twice: a is read as the first and as the third input. Vertices
    // add up to 2 + 3 + 2 = 7 and faces to 1 + 2 + 1 = 4. Only the indices move, not the list
    // count before them: b's `3 0 1 2` becomes `3 2 3 4`, and a's `2 0 1` becomes `2 5 6` the
    // second time.
    const CommandResult merged = run_convert({"--merge", "--to", "ascii", a, text, a, out});
    EXPECT_EQ(merged.status, 0) << merged.err;
    // The first input's header, its counts the sums; the others' faces
    // moved on by 2, then by 5.
    EXPECT_EQ(read_file(out),
              "ply\nformat ascii 1.0\ncomment part one\nelement vertex 7\nproperty float x\n"
              "element face 4\nproperty list uchar int vertex_indices\nend_header\n"
              "1\n2\n3\n4\n5\n1\n2\n2 0 1\n2 2 4\n3 2 3 4\n2 5 6\n");
    // What differs is named, and nothing written.
    const std::string other = folder / "other.ply";
    // Differs from a in the type of x alone; the counts differ too, but those may. The message
    // counts properties from 1, so x is property 1.
    write_file(other,
               "ply\nformat ascii 1.0\nelement vertex 1\nproperty double x\nelement face 0\n"
               "property list uchar int vertex_indices\nend_header\n1\n");
    // Replaces the merged file from the run above with a known text, so the check after the
    // refusal can tell that OUTPUT was not touched.
    write_file(out, "the output before");
    const CommandResult refused = run_convert({"--merge", a, other, out});
    EXPECT_EQ(refused.status, 1);
    // The message starts with the input that does not fit and names the first input as the one it
    // was measured against.
    EXPECT_EQ(refused.err, "plyswap-convert: " + other + ": cannot be merged with " + a +
                               ": element 'vertex', property 1 is 'double x' where " + a +
                               " has 'float x'\n");
    EXPECT_EQ(read_file(out), "the output before");
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace plyswap::testing
