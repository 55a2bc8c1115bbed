// plyswap-convert --check naming the cause of a broken file's faults and
// --repair mending it, as a user runs them: a table of files broken the
// ways exporters and copies break them, each with its cause, the lines the
// repair says and the repaired file's bytes, written out here from the
// format; the repaired file checks clean; a sound file comes out as it went
// in; a file no repair can mend is refused with nothing written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/convert_run.h"
#include "support/temp_folder.h"

namespace plyswap::testing {
namespace {

// Puts together small binary PLY files byte by byte and checks that the converter names their
// fault and mends them into exactly the bytes expected. The header, vertex and face builders each
// give one section, joined in that order; a table pairs each spoilt join with its mended one, and
// the first test takes every row through check, repair and check again. Both sides come from the
// same builders, so a change to the sample values moves both, but the counts inside the expected
// messages are typed by hand and have to be worked out again.
std::string le32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        // Shifting takes the low byte first whatever the byte order of the machine running the
        // test, and the cast keeps only the lowest 8 bits: 99 becomes 63 00 00 00 in hex.
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    }
    return bytes;
}
std::string le_float(float value) {
    std::uint32_t bits = 0;
    // Copies the float's bits unchanged, so negative zero, which vertex 0 has as its z, keeps its
    // sign bit in the file.
    std::memcpy(&bits, &value, sizeof bits);
    return le32(bits);
}

// Must stay above 10: faces point at vertex 10, and that vertex's red byte is one of the LF bytes
// the text-copy row counts.
constexpr int vertices = 12;
// With six faces the third index, f + 2, runs from 2 to 7 and is never 10, so each face holds
// exactly one LF byte. A ninth face (f = 8) would hold two and change the CR count expected below.
constexpr int faces = 6;

// The defaults describe the body that colour_bytes and face_bytes write; each broken file departs
// from them in the header or in the body. `end` closes every line made here, end_header's
// included, so the body can be appended directly. `after_blue` is inserted as it is and has to
// bring its own line end.
std::string header(const std::string& colour_type = "uchar", int face_count = faces,
                   const std::string& after_blue = "", const std::string& end = "\n") {
    std::string text = "ply" + end + "format binary_little_endian 1.0" + end + "element vertex " +
                       std::to_string(vertices) + end;
    for (const char* name : {"x", "y", "z"}) {
        text += "property float " + std::string(name) + end;
    }
    for (const char* name : {"red", "green", "blue"}) {
        text += "property " + colour_type + " " + name + end;
    }
    // Properties are read in declared order, so text placed here describes bytes that follow blue
    // inside each vertex record.
    text += after_blue;
    return text + "element face " + std::to_string(face_count) + end +
           "property list uchar int vertex_indices" + end + "end_header" + end;
}

// Each vertex: x y z, then its colour as `colour` makes it.
template <typename Colour>
std::string vertex_bytes(Colour colour) {
    std::string bytes;
    for (int v = 0; v < vertices; ++v) {
        // These twelve bytes hold no LF for any of the vertices, which leaves the colours and the
        // face indices as the only source of LF in the body.
        bytes += le_float(static_cast<float>(v)) + le_float(0.5f * static_cast<float>(v)) +
                 le_float(-static_cast<float>(v));
        bytes += colour(v);
    }
    return bytes;
}
std::string colour_bytes() {
    // The braces build the string from a list of chars, so vertex 0's zero bytes are kept as data
    // and do not end it. Vertex 10 has red 10 and vertex 5 has green 2 * 5 = 10, both the value of
    // an LF.
    return vertex_bytes([](int v) { return std::string{char(v), char(2 * v), char(200)}; });
}

// Triangles; vertex 10 in each, whose index bytes hold an LF.
std::string face_bytes(int count = faces) {
    std::string bytes;
    for (int f = 0; f < count; ++f) {
        // A record is 13 bytes: one count byte of 3 and three 4-byte indices. The table cuts and
        // skips by that size, so face_bytes(6).substr(4 * 13) begins at face 4.
        bytes += std::string(1, '\3') + le32(static_cast<std::uint32_t>(f)) + le32(10) +
                 le32(static_cast<std::uint32_t>((f + 2) % vertices));
    }
    return bytes;
}

// The bytes with a CR put before every LF, as a text-mode copy does.
std::string translated(const std::string& bytes) {
    // Works on header and body alike, so the header's lines end in CR LF too. The repair leaves
    // those as they are and takes out only the body's CR bytes, which is why that row expects a
    // header built with CR LF.
    std::string out;
    for (const char c : bytes) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// The header with faces' counts of a signed type.
std::string signed_counts(int face_count) {
    std::string text = header("uchar", face_count);
    const std::string unsigned_list = "property list uchar int";
    // Searching for the word `list` as well keeps the uchar colours out of reach. If the header's
    // wording changes and the text is not found, replace throws std::out_of_range, so the test
    // cannot go on with an unsigned count.
    text.replace(text.find(unsigned_list), unsigned_list.size(), "property list char int");
    return text;
}

// One row of the table: the damaged bytes and everything the tool must report and write for them.
struct Broken {
    const char* name;
    std::string bytes;
    const char* cause;  // the kind --check --json names; empty for none
    // In the order the repair prints them, without the program and file name that the test puts in
    // front.
    std::vector<std::string> changes;
    std::string repaired;
};

// The first row is also taken by its index in the in-place test, so it has to stay one whose
// repaired form survives a trip through the other byte order. As declared by default, a vertex
// record is 15 bytes: three floats and three uchar colours.
std::vector<Broken> broken_files() {
    const std::string sound = header() + colour_bytes() + face_bytes();
    // Colours of 12 bytes under a header that declares 3, so the real records are 24 bytes long
    // and not 15. The values lie between 0 and 1.
    const std::string float_colours = vertex_bytes([](int v) {
        return le_float(static_cast<float>(v) / 12) + le_float(0.25f) + le_float(1.0f);
    });
    // One byte more per vertex than declared, 16 and not 15, so every record after the first would
    // be read out of step.
    const std::string with_alpha = vertex_bytes([](int v) {
        return std::string{char(v), char(2 * v), char(200), char(255)};
    });
    const std::string all_faces = face_bytes();
    // Dropping 7 bytes from the end leaves 13 - 7 = 6 of the last face, hence count 5 and 6 bytes
    // dropped. The face with index 99 stands in for face 3: 3 + 1 + 2 records make the declared 6,
    // and 5 remain. The byte fe is -2 as a signed char and no indices follow it; its record stays
    // with count 0, so 2 + 1 + 3 is still 6. That zero needs std::string(1, '\0'), since a "\0"
    // literal would append nothing.
    return {
        {"colours written as float",
         header() + float_colours + all_faces,
         "colours_written_as_float",
         {"element vertex: red, green, blue declared float, as written"},
         header("float") + float_colours + all_faces},
        {"alpha written, not declared",
         header() + with_alpha + all_faces,
         "undeclared_alpha",
         {"element vertex: `property uchar alpha` declared after blue, as written"},
         header("uchar", faces, "property uchar alpha\n") + with_alpha + all_faces},
        {"cut inside its last face",
         sound.substr(0, sound.size() - 7),
         "count_too_large",
         {"element face: count 6 set to 5, the whole records the file holds",
          "the 6 bytes of the record cut short dropped"},
         header("uchar", 5) + colour_bytes() + face_bytes(5)},
        {"two faces not counted",
         header("uchar", 4) + colour_bytes() + all_faces,
         "count_too_small",
         {"element face: count 4 set to 6, the whole records the file holds"},
         header("uchar", 6) + colour_bytes() + all_faces},
        {"copied as text",
         translated(sound),
         "line_end_translation",
         // Six faces' index 10, vertex 10's red and vertex 5's green.
         {"8 CR bytes before LF bytes taken out of the body"},
         header("uchar", faces, "", "\r\n") + colour_bytes() + all_faces},
        {"an extra line end after end_header",
         header() + "\n" + colour_bytes() + all_faces,
         "extra_line_end",
         {"the line end after end_header's own dropped"},
         sound},
        {"bytes after the last record that are no records",
         sound + "GARBAGE",
         "",
         {"the 7 bytes after the last record, which are no records, dropped"},
         sound},
        {"a face with an index past the vertices",
         header() + colour_bytes() + face_bytes(3) + std::string(1, '\3') + le32(1) + le32(99) +
             le32(2) + face_bytes(6).substr(4 * 13),
         "",
         {"1 face with a vertex index outside the vertices left out"},
         header("uchar", 5) + colour_bytes() + face_bytes(3) + face_bytes(6).substr(4 * 13)},
        {"a negative list count",
         signed_counts(faces) + colour_bytes() + face_bytes(2) + "\xfe" +
             face_bytes(6).substr(3 * 13),
         "",
         {"1 negative list count written as 0"},
         signed_counts(faces) + colour_bytes() + face_bytes(2) + std::string(1, '\0') +
             face_bytes(6).substr(3 * 13)},
    };
}

TEST(ConvertRepair, EachKnownCauseIsNamedAndMendedAsTheEvidenceSays) {
    const TempFolder folder;
    for (const Broken& file : broken_files()) {
        SCOPED_TRACE(file.name);
        const std::string in = folder / "broken.ply";
        const std::string out = folder / "repaired.ply";
        write_file(in, file.bytes);
        // All rows share the two paths; without this, the file written for the row before could be
        // taken for this row's result.
        std::remove(out.c_str());

        const CommandResult checked = run_convert({"--check", "--json", in});
        EXPECT_NE(checked.status, 0);
        // An empty cause marks damage the repair can mend although the check has no name for it;
        // the JSON then has to say null.
        if (*file.cause != '\0') {
            EXPECT_TRUE(
                contains(checked.out, std::string("\"cause\":{\"kind\":\"") + file.cause + "\""))
                << checked.out;
            EXPECT_TRUE(contains(checked.out, "\"repairable\":true")) << checked.out;
            const CommandResult said = run_convert({"--check", in});
            EXPECT_TRUE(contains(said.out, ": cause: ")) << said.out;
            EXPECT_TRUE(contains(said.out, "; --repair mends it")) << said.out;
        } else {
            EXPECT_TRUE(contains(checked.out, "\"cause\":null")) << checked.out;
        }

        const CommandResult repaired = run_convert({"--repair", in, out});
        // Status 4 tells a repair that changed something from a plain success, which is 0.
        EXPECT_EQ(repaired.status, 4) << repaired.err;
        std::string expected_lines;
        for (const std::string& change : file.changes) {
            expected_lines += "plyswap-convert: " + in + ": repaired: " + change + "\n";
        }
        // The whole of the error output is compared, so an extra line, a missing one or another
        // order fails.
        EXPECT_EQ(repaired.err, expected_lines);
        // Comparing inside EXPECT_TRUE keeps a failure to one sentence, where EXPECT_EQ would
        // print both binary files.
        EXPECT_TRUE(read_file(out) == file.repaired) << "the repaired file differs";
        const CommandResult clean = run_convert({"--check", out});
        EXPECT_EQ(clean.status, 0) << clean.out;
        // The status alone is not enough: the mended file must not draw a warning either.
        EXPECT_EQ(clean.out.find("warning"), std::string::npos) << clean.out;
        EXPECT_TRUE(leftovers(folder.path()).empty());
    }
}

TEST(ConvertRepair, InPlaceAndIntoAnotherEncodingToo) {
    const TempFolder folder;
    const Broken file = broken_files()[0];
    const std::string path = folder / "mesh.ply";
    write_file(path, file.bytes);
    // This replaces the broken file with its mended form, so the broken bytes are written again
    // before the next repair.
    const CommandResult in_place = run_convert({"--repair", "--in-place", path});
    EXPECT_EQ(in_place.status, 4) << in_place.err;
    EXPECT_TRUE(read_file(path) == file.repaired);

    // Mended, then converted: the other byte order, the same values.
    write_file(path, file.bytes);
    const std::string big = folder / "big.ply";
    EXPECT_EQ(run_convert({"--repair", "--to", "big", path, big}).status, 4);
    const std::string back = folder / "back.ply";
    // The second run starts from a mended file and so ends with 0. Going back to little-endian
    // allows a comparison with the same expected bytes, header included.
    EXPECT_EQ(run_convert({"--to", "little", big, back}).status, 0);
    EXPECT_TRUE(read_file(back) == file.repaired);
}

TEST(ConvertRepair, ASoundFileComesOutAsItWentInAndAnUnmendableOneIsLeftAlone) {
    const TempFolder folder;
    const std::string sound = header() + colour_bytes() + face_bytes();
    const std::string in = folder / "sound.ply";
    const std::string out = folder / "out.ply";
    write_file(in, sound);
    const CommandResult same = run_convert({"--repair", in, out});
    EXPECT_EQ(same.status, 0) << same.err;
    // Nothing was changed, so there is no `repaired:` line and the status is not 4.
    EXPECT_EQ(same.err, "");
    EXPECT_TRUE(read_file(out) == sound);

    // An end_header that ends the file, a note only: given its line end.
    const std::string unended =
        "ply\r\nformat binary_big_endian 1.0\r\nelement vertex 0\r\n"
        "property float x\r\nend_header";
    // With no vertices declared there is no body to miss, so the absent line end is the only thing
    // to mend. The header's lines end in CR LF, and the line end added has to match them.
    const std::string short_header = folder / "unended.ply";
    const std::string ended = folder / "ended.ply";
    write_file(short_header, unended);
    EXPECT_EQ(run_convert({"--check", short_header}).status, 0);
    const CommandResult given = run_convert({"--repair", short_header, ended});
    EXPECT_EQ(given.status, 4) << given.err;
    EXPECT_EQ(given.err,
              "plyswap-convert: " + short_header + ": repaired: end_header given its line end\n");
    EXPECT_TRUE(read_file(ended) == unended + "\r\n");
    const CommandResult clean = run_convert({"--check", ended});
    EXPECT_EQ(clean.out, ended + ": ok, binary big-endian 1.0, vertex 0\n");
    // Both files are removed so that the listing at the end of the test has only the inputs and
    // the one good output to name.
    std::remove(short_header.c_str());
    std::remove(ended.c_str());

    // A text value that is no number: nothing can mend it.
    const std::string text = folder / "text.ply";
    write_file(text,
               "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nend_header\n1\nfoo\n");
    const std::string none = folder / "none.ply";
    const CommandResult refused = run_convert({"--repair", text, none});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(contains(refused.err, "cannot be mended: line 7")) << refused.err;
    // An edge past the vertices: leaving it out would change what it joins.
    const std::string edged =
        "ply\nformat binary_little_endian 1.0\nelement vertex 2\nproperty float x\nelement edge "
        "1\nproperty int vertex1\nproperty int vertex2\nend_header\n" +
        le_float(1) + le_float(2) + le32(0) + le32(7);
    // The edge joins vertices 0 and 7 where only 0 and 1 exist, so one index is outside.
    const std::string index = folder / "index.ply";
    write_file(index, edged);
    const CommandResult kept = run_convert({"--repair", index, none});
    EXPECT_EQ(kept.status, 1);
    EXPECT_TRUE(contains(kept.err, "cannot be mended: element edge: 1 vertex index outside"))
        << kept.err;
    // A complete listing shows that neither refused run created none.ply, the output name both
    // were given, nor left another file behind.
    EXPECT_EQ(folder_names(folder.path()),
              (std::vector<std::string>{"index.ply", "out.ply", "sound.ply", "text.ply"}));
}

}  // namespace
}  // namespace plyswap::testing
