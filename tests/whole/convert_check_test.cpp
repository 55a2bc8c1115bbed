// plyswap-convert --check as a script runs it: the lines people read, the
// exit status of each verdict and of several files, and the JSON objects
// read back and compared field by field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/command_run.h"
#include "support/declared_ply.h"
#include "support/temp_folder.h"

namespace plyswap::testing {
namespace {

// Runs the built command with --check on small PLY files in a temporary folder and checks its exit
// status, standard output and standard error. check() puts the command and --check before a test's
// own arguments, small_mesh() makes sound bytes whose offsets can be worked out by hand, and Files
// writes a set that several tests share. The text tests look at the printed lines; the JSON tests
// parse one object from each output line and compare its fields. The statuses met are 0 for ok, 1
// for errors, 2 for a wrong command line, 3 for an unreadable file and 4 for warnings.
const std::string convert = PLYSWAP_CONVERT;

// The arguments go after --check in the order given, so options such as --json or --strict must
// come before the file names, as the callers here put them.
CommandResult check(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{convert, "--check"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_command_line(command);
}

// Three vertices and two triangles of them, in either byte order.
Bytes small_mesh(ByteOrder order) {
    // The header takes 195 bytes in little-endian form and 192 in big-endian, whose name is three
    // letters shorter. The body is 62 bytes in both, so the files are 257 and 254 bytes long, and
    // a changed header or record moves the offsets that tests below work out.
    std::string header =
        "ply\nformat binary_little_endian 1.0\ncomment made by the tests\n"
        "element vertex 3\nproperty float x\nproperty float y\n"
        "property float z\nelement face 2\n"
        "property list uchar int vertex_indices\nend_header\n";
    if (order == ByteOrder::big) {
        // find() stops at the first "little", the one in the format line, so text added before
        // that line must not hold the word.
        header.replace(header.find("little"), 6, "big");
    }
    Bytes bytes = bytes_of(header);
    const auto put = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            // Byte i comes from the top down for big-endian and from the bottom up for
            // little-endian. For 0x3f800000 the shifts 24, 16, 8, 0 give 3f 80 00 00, and the
            // shifts 0, 8, 16, 24 give 00 00 80 3f.
            const int shift = order == ByteOrder::big ? 24 - 8 * i : 8 * i;
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    // These are the bits of the floats 0, 1 and 2, each written as x, y and z of one vertex. All
    // are finite, so the mesh as built gives no note about NaN or infinite values.
    for (const std::uint32_t bits : {0x00000000u, 0x3f800000u, 0x40000000u}) {
        put(bits);
        put(bits);
        put(bits);
    }
    // The faces are 0 1 2 and 2 1 0: each has a one-byte count of 3 and then three four-byte
    // indices, all below the vertex count of 3, so no index is reported.
    for (const std::uint32_t first : {0u, 2u}) {
        bytes.push_back(3);
        put(first);
        put(1);
        put(2 - first);
    }
    return bytes;
}

struct Files {
    // The folder has to be declared before the paths, because members are initialised in order of
    // declaration and each path is built from it. It is also destroyed after them.
    TempFolder folder;
    std::string sound = folder / "sound.ply";
    std::string warned = folder / "warned.ply";
    std::string broken = folder / "broken.ply";
    // The constructor never writes this one: it is a path in an existing folder with no file
    // behind it.
    std::string missing = folder / "missing.ply";

    Files() {
        write_bytes(sound, small_mesh(ByteOrder::little));
        // One line feed after the last record makes a single surplus byte. The mesh itself is
        // sound, so this is the only problem the file has.
        write_bytes(warned, concat_bytes(small_mesh(ByteOrder::big), bytes_of("\n")));
        write_file(broken,
                   "ply\r\nformat ascii 1.0\r\ncomment hand made\r\nelement vertex 2\r\n"
                   "property float x\r\nproperty uchar c\r\nelement face 1\r\n"
                   "property list uchar int vertex_indices\r\nend_header\r\n"
                   "1.5 300\r\n2 1\r\n3 0 1 2\r\n");
    }
};

TEST(ConvertCheck, LinesAndTheMostSevereStatus) {
    const Files files;
    const CommandResult sound = check({files.sound});
    EXPECT_EQ(sound.status, 0) << sound.err;
    EXPECT_EQ(sound.out, files.sound + ": ok, binary little-endian 1.0, vertex 3, face 2\n");
    const CommandResult warned = check({files.warned});
    EXPECT_EQ(warned.status, 4);
    EXPECT_NE(warned.out.find(files.warned + ": warning: 1 byte after the last record"),
              std::string::npos)
        << warned.out;
    const CommandResult broken = check({files.broken});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.out.find(files.broken + ": error: line 10, element vertex, record 0, "
                                             "property c: \"300\" is out of range for uchar"),
              std::string::npos)
        << broken.out;
    EXPECT_NE(broken.out.find("element face: 1 vertex index outside [0, 2)"), std::string::npos)
        << broken.out;
    // Several files: the most severe status, in any order; a report for
    // every file that could be read.
    struct Case {
        std::vector<std::string> names;
        int status;
    };
    // Severity does not follow the number: 3 outranks 1, and 1 outranks 4. The last two cases name
    // the same kinds of file in both orders, so a status taken from the first or the last file
    // alone would fail one of them.
    for (const Case& c :
         {Case{{files.sound, files.warned}, 4}, Case{{files.warned, files.broken, files.sound}, 1},
          Case{{files.missing, files.broken}, 3}, Case{{files.broken, files.missing}, 3}}) {
        const CommandResult result = check(c.names);
        EXPECT_EQ(result.status, c.status) << result.err;
    }
    const CommandResult with_missing = check({files.sound, files.missing});
    // Standard error is compared whole, so the sound file must add nothing to it; its own line
    // goes to standard output, checked next.
    EXPECT_EQ(with_missing.err,
              "plyswap-convert: " + files.missing + ": No such file or directory\n");
    EXPECT_NE(with_missing.out.find(files.sound + ": ok"), std::string::npos);
    // A check changes nothing and takes no conversion's options.
    EXPECT_EQ(run_command_line({convert, "--check", "--in-place", files.sound}).status, 2);
    // --json without --check is a usage error too, so it does not turn a plain run with two files
    // into a check.
    EXPECT_EQ(run_command_line({convert, "--json", files.sound, files.warned}).status, 2);
}

// The whole output of a check, file by file: an ok line only for a file
// with no error and no warning, notes after it; a file with warnings has
// their lines alone.
TEST(ConvertCheck, TheWholeOutputOfEachVerdict) {
    TempFolder folder;
    const Bytes mesh = small_mesh(ByteOrder::little);
    // Taking the 62 body bytes from the size gives the header's length, 195, without repeating the
    // header text here. It is also the offset of the first record.
    const std::size_t body = mesh.size() - 62;  // 36 bytes of vertices, 26 of faces
    Bytes nan_mesh = mesh;
    // Vertex 1's x: a quiet NaN, little-endian.
    const Bytes nan_bits = {0x00, 0x00, 0xc0, 0x7f};
    // Each vertex takes 12 bytes, so vertex 1 begins 12 bytes into the body and its x is at byte
    // 207 of the file. Only these four bytes change; the size and the layout stay as they were.
    std::copy(nan_bits.begin(), nan_bits.end(),
              nan_mesh.begin() + static_cast<std::ptrdiff_t>(body + 12));
    const std::string nan_note =
        "element vertex: 1 vertex with a NaN or infinite x, y or z; the "
        "first in record 1, at byte " +
        std::to_string(body + 12);
    const std::string line_end_warning =
        "line 6 ends in CR LF, not in LF as the header's lines do; a reader splitting the body at "
        "the header's line end reads its records wrongly";
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> options;
        int status;
        std::vector<std::string> lines;  // each after "NAME: "
    };
    // The same NaN shows how --strict works: by default it is a note after the ok line with status
    // 0, and strictly it is a warning with status 4 and no ok line. Beside a real warning it stays
    // a note, but the ok line goes all the same.
    const Case cases[] = {
        {"sound", mesh, {}, 0, {"ok, binary little-endian 1.0, vertex 3, face 2"}},
        {"a byte after the last record",
         concat_bytes(mesh, bytes_of("x")),
         {},
         4,
         {"warning: 1 byte after the last record (at byte " + std::to_string(mesh.size()) + ")"}},
        {"a note",
         nan_mesh,
         {},
         0,
         {"ok, binary little-endian 1.0, vertex 3, face 2", "note: " + nan_note}},
        {"a note, strictly", nan_mesh, {"--strict"}, 4, {"warning: " + nan_note}},
        {"a note and a warning",
         concat_bytes(nan_mesh, bytes_of("x")),
         {},
         4,
         {"note: " + nan_note,
          "warning: 1 byte after the last record (at byte " + std::to_string(mesh.size()) + ")"}},
        {"no elements",
         bytes_of("ply\nformat binary_little_endian 1.0\nend_header\n"),
         {},
         0,
         {"ok, binary little-endian 1.0"}},
        {"no elements, text",
         bytes_of("ply\r\nformat ascii 1.0\r\nend_header\r\n"),
         {},
         0,
         {"ok, ASCII 1.0"}},
        {"end_header the last bytes",
         bytes_of("ply\nformat binary_big_endian 1.0\nelement vertex 0\nproperty float x\n"
                  "end_header"),
         {},
         0,
         {"ok, binary big-endian 1.0, vertex 0",
          "note: header line 5: end_header ends the file with no line end after it; a conversion "
          "writes one"}},
        {"a body line of another line end",
         bytes_of("ply\nformat ascii 1.0\nelement vertex 2\nproperty uchar c\nend_header\n"
                  "1\r\n2\n"),
         {},
         4,
         {"warning: " + line_end_warning}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes the same path, so the options and the bytes are all that differ from
        // one run to the next.
        const std::string file = folder / "f.ply";
        write_bytes(file, c.file);
        std::vector<std::string> arguments = c.options;
        arguments.push_back(file);
        const CommandResult result = check(arguments);
        EXPECT_EQ(result.status, c.status);
        // Findings about a file that could be read belong to standard output, warnings too, so
        // standard error stays empty even where the status is 4.
        EXPECT_EQ(result.err, "");
        std::string expected;
        for (const std::string& line : c.lines) {
            expected += file + ": " + line + "\n";
        }
        // The whole text is compared, not searched, so a surplus line, a missing one or another
        // order fails the test.
        EXPECT_EQ(result.out, expected);
    }
}

TEST(ConvertCheck, JsonObjectsReadBackFieldByField) {
    const Files files;
    const CommandResult result = check({"--json", files.sound, files.warned, files.broken});
    EXPECT_EQ(result.status, 1);
    std::istringstream lines(result.out);
    std::vector<nlohmann::json> objects;
    // Every line is parsed by itself, so an object spread over several lines would make parse()
    // throw and fail the test.
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(nlohmann::json::parse(line));
    }
    // ASSERT stops the test here on a wrong number of objects, because the lines below index the
    // vector without a check.
    ASSERT_EQ(objects.size(), 3u);

    const nlohmann::json& sound = objects[0];
    EXPECT_EQ(sound["file"], files.sound);
    EXPECT_EQ(sound["verdict"], "ok");
    EXPECT_EQ(sound["encoding"], "binary_little_endian");
    EXPECT_EQ(sound["version"], "1.0");
    EXPECT_EQ(sound["line_ending"], "lf");
    EXPECT_EQ(sound["comments"], nlohmann::json::array({"made by the tests"}));
    EXPECT_EQ(sound["obj_info"], nlohmann::json::array());
    ASSERT_EQ(sound["elements"].size(), 2u);
    EXPECT_EQ(sound["elements"][0]["name"], "vertex");
    EXPECT_EQ(sound["elements"][0]["count"], 3);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments. The
    // comparison covers the whole object, so a scalar property must not carry a count_type, though
    // the order of its keys does not matter.
    EXPECT_EQ(sound["elements"][0]["properties"][2],
              (nlohmann::json{{"name", "z"}, {"type", "float"}}));
    // For a list, "type" is the type of the items and "count_type" that of the count before them.
    EXPECT_EQ(
        sound["elements"][1]["properties"][0],
        (nlohmann::json{{"name", "vertex_indices"}, {"type", "int"}, {"count_type", "uchar"}}));
    const Bytes sound_bytes = read_bytes(files.sound);
    const std::uint64_t header = sound["header_bytes"];
    // The 11 bytes that end at header_bytes must be end_header with its line feed. This shows that
    // the number includes the line end and is the offset at which the body starts.
    EXPECT_EQ(std::string(sound_bytes.begin() + static_cast<std::ptrdiff_t>(header) - 11,
                          sound_bytes.begin() + static_cast<std::ptrdiff_t>(header)),
              "end_header\n");
    EXPECT_EQ(sound["body_bytes"], sound_bytes.size() - header);
    EXPECT_EQ(sound["bytes_after_last_record"], 0);
    EXPECT_EQ(sound["problems"], nlohmann::json::array());
    EXPECT_EQ(sound["more_problems"], 0);

    const nlohmann::json& warned = objects[1];
    EXPECT_EQ(warned["verdict"], "warnings");
    EXPECT_EQ(warned["encoding"], "binary_big_endian");
    EXPECT_EQ(warned["bytes_after_last_record"], 1);
    ASSERT_EQ(warned["problems"].size(), 1u);
    EXPECT_EQ(warned["problems"][0]["kind"], "tail");
    EXPECT_EQ(warned["problems"][0]["severity"], "warning");
    // The offset counts from 0 and names the first surplus byte: the big-endian file has 255
    // bytes, so it is 254. No element or record is given, because the byte belongs to none.
    EXPECT_EQ(warned["problems"][0]["position"],
              (nlohmann::json{{"offset", read_bytes(files.warned).size() - 1}}));

    const nlohmann::json& broken = objects[2];
    EXPECT_EQ(broken["verdict"], "errors");
    EXPECT_EQ(broken["encoding"], "ascii");
    EXPECT_EQ(broken["line_ending"], "crlf");
    EXPECT_EQ(broken["comments"], nlohmann::json::array({"hand made"}));
    // A bad value does not end the check: the face after it is still read and its index reported,
    // in the order of the file.
    ASSERT_EQ(broken["problems"].size(), 2u);
    EXPECT_EQ(broken["problems"][0]["kind"], "value");
    EXPECT_EQ(broken["problems"][0]["severity"], "error");
    // Records count from 0 and lines from 1, header lines included.
    EXPECT_EQ(broken["problems"][0]["position"],
              (nlohmann::json{{"element", "vertex"}, {"record", 0}, {"line", 10}}));
    EXPECT_EQ(broken["problems"][1]["kind"], "index_out_of_range");
    // An index out of range is only a warning, so the verdict "errors" comes from the value 300
    // alone.
    EXPECT_EQ(broken["problems"][1]["severity"], "warning");
    EXPECT_EQ(broken["problems"][1]["position"],
              (nlohmann::json{{"element", "face"}, {"record", 0}, {"line", 12}}));
}

// The kinds of problem of an empty file, an end_header with no line end
// and a text body whose lines end otherwise than the header's.
TEST(ConvertCheck, JsonOfTheNewerKinds) {
    TempFolder folder;
    const std::string empty = folder / "empty.ply";
    const std::string unended = folder / "unended.ply";
    const std::string endings = folder / "endings.ply";
    write_file(empty, "ply\nformat ascii 1.0\nend_header\n");
    // This header's lines end in a lone CR, and the file stops right after end_header, so the line
    // ending can be learnt only from the two lines before it.
    write_file(unended, "ply\rformat binary_little_endian 1.0\rend_header");
    write_file(endings,
               "ply\r\nformat ascii 1.0\r\nelement vertex 2\r\nproperty uchar c\r\n"
               "end_header\r\n1\r\n2\n");
    const CommandResult result = check({"--json", empty, unended, endings});
    // The status comes from the third file alone: the first has no problem and the second only a
    // note, which leaves its verdict at ok.
    EXPECT_EQ(result.status, 4);
    std::istringstream lines(result.out);
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]["verdict"], "ok");
    EXPECT_EQ(objects[0]["elements"], nlohmann::json::array());
    // The three lines take 4, 17 and 11 bytes, 32 in all, which is the whole file, so nothing is
    // left for the body.
    EXPECT_EQ(objects[0]["header_bytes"], 32);
    EXPECT_EQ(objects[0]["body_bytes"], 0);
    EXPECT_EQ(objects[0]["problems"], nlohmann::json::array());

    EXPECT_EQ(objects[1]["verdict"], "ok");
    EXPECT_EQ(objects[1]["line_ending"], "cr");
    // The lines take 4, 32 and 10 bytes; the last has no line end to count, so the header is
    // exactly as long as the file.
    EXPECT_EQ(objects[1]["header_bytes"], 46);
    ASSERT_EQ(objects[1]["problems"].size(), 1u);
    EXPECT_EQ(objects[1]["problems"][0]["kind"], "end_header_unterminated");
    EXPECT_EQ(objects[1]["problems"][0]["severity"], "note");
    EXPECT_EQ(objects[1]["problems"][0]["position"], (nlohmann::json{{"header_line", 3}}));

    EXPECT_EQ(objects[2]["verdict"], "warnings");
    EXPECT_EQ(objects[2]["line_ending"], "crlf");
    ASSERT_EQ(objects[2]["problems"].size(), 1u);
    EXPECT_EQ(objects[2]["problems"][0]["kind"], "line_end");
    EXPECT_EQ(objects[2]["problems"][0]["severity"], "warning");
    EXPECT_EQ(objects[2]["problems"][0]["message"],
              "line 7 ends in LF, not in CR LF as the header's lines do; a reader splitting the "
              "body at the header's line end reads its records wrongly");
    EXPECT_EQ(objects[2]["problems"][0]["position"], (nlohmann::json{{"line", 7}}));
}

// Every FILE gets its object, one that cannot be opened or read too: a
// script reading the lines learns of every file, in the order given.
TEST(ConvertCheck, JsonHasAnObjectForEveryFileThoseThatCannotBeReadIncluded) {
    const Files files;
    // Reading a process's own memory at offset 0 fails once the file is open.
    const std::string unreadable = "/proc/self/mem";
    // The three files that fail come first, each in its own way: opening, being a directory, and
    // reading after a successful open. The sound file comes last, so its object shows that the run
    // goes on after every failure.
    const CommandResult result =
        check({"--json", files.missing, files.folder.path(), unreadable, files.sound});
    EXPECT_EQ(result.status, 3);
    // The messages come in the order of the arguments. "byte 1" counts from 1, so it stands for
    // the read at offset 0.
    EXPECT_EQ(result.err, "plyswap-convert: " + files.missing + ": No such file or directory\n" +
                              "plyswap-convert: " + files.folder.path() +
                              ": is a directory, not a file to read\n" + "plyswap-convert: " +
                              unreadable + ": reading byte 1: Input/output error\n");
    std::istringstream lines(result.out);
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(objects.size(), 4u);
    // Builds the whole object expected for such a file. Comparing it whole also checks that no
    // header fields, such as encoding or elements, appear for a file whose header was never read.
    // The reason is the text standard error gives after the file's name.
    const auto unread = [](const std::string& file, const std::string& reason) {
        return nlohmann::json{{"file", file},
                              {"verdict", "unreadable"},
                              {"reason", reason},
                              {"problems", nlohmann::json::array()},
                              {"more_problems", 0}};
    };
    EXPECT_EQ(objects[0], unread(files.missing, "No such file or directory"));
    EXPECT_EQ(objects[1], unread(files.folder.path(), "is a directory, not a file to read"));
    EXPECT_EQ(objects[2], unread(unreadable, "reading byte 1: Input/output error"));
    EXPECT_EQ(objects[3]["file"], files.sound);
    EXPECT_EQ(objects[3]["verdict"], "ok");
}

}  // namespace
}  // namespace plyswap::testing
