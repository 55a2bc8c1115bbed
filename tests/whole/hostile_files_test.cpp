// Hostile input files, generated here, through the whole program: each run
// must end on its own with the right rows and exit status 0, write no more
// than the header and the declared counts allow, write exactly the bytes the
// header and record rules give (worked out here, independently of the tool;
// a refused input writes nothing), and stay under 64 MB of memory whatever
// the header holds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>

#include "support/headless_run.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"
#include "whole/page_rows.h"

namespace plyswap::testing {
namespace {

constexpr std::uint64_t mib = 1024 * 1024;
constexpr std::uint64_t memory_bound = 64'000'000;
constexpr std::uint64_t vertex_bytes = 19;
constexpr std::uint64_t largest_face_bytes = 1 + 255 * 4;

const std::string cannot_read = "Can not read this type of file";
const std::string no_end_header = "Header has no 'end_header' line";
const std::string cannot_process = "CAN NOT PROCESS FILE";
const std::string ends_early = "WARNING: INPUT ENDS BEFORE THE LAST RECORD";

struct HostileFile {
    std::string name;
    std::function<void(const std::string& path)> write;
    Rows rows;                 // the rows under the echo row
    std::uint64_t max_output;  // what the header and the counts allow
    std::optional<Bytes> exact_output = std::nullopt;
    Bytes output_begins = {};  // the bytes converted before the input ended
};

std::function<void(const std::string&)> file_of(const Bytes& bytes) {
    return [bytes](const std::string& path) { write_bytes(path, bytes); };
}

std::function<void(const std::string&)> file_of(const std::string& text) {
    return file_of(bytes_of(text));
}

// `head`, then `repeat` bytes of `fill` written a megabyte at a time, then `tail`.
std::function<void(const std::string&)> streamed(std::string head, char fill, std::uint64_t repeat,
                                                 Bytes tail) {
    return [=](const std::string& path) {
        std::ofstream out(path, std::ios::binary);
        out << head;
        const std::string chunk(mib, fill);
        for (std::uint64_t left = repeat; left > 0;) {
            const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, mib));
            out.write(chunk.data(), n);
            left -= static_cast<std::uint64_t>(n);
        }
        out.write(reinterpret_cast<const char*>(tail.data()),
                  static_cast<std::streamsize>(tail.size()));
    };
}

std::uint64_t file_size(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

Bytes cut_to(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// The rows between the echo row and the last row, trailing empty ones cut.
Rows message_rows(const HeadlessResult& run) {
    Rows rows;
    for (std::size_t i = 14; i + 1 < run.page.size(); ++i) {
        rows.push_back(run.page[i]);
    }
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    return rows;
}

void run_table(const std::vector<HostileFile>& files) {
    TempFolder folder;
    const std::string in = folder / "in.ply";
    const std::string out = folder / "out.ply";
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        std::remove(out.c_str());
        file.write(in);
        const auto run =
            run_headless(type_line(in) + type_line(out) + "wait Press any key\nkey space\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.dialogs.empty()) << run.errors;
        EXPECT_EQ(message_rows(run), file.rows);
        ASSERT_EQ(run.page.size(), 25u);
        EXPECT_EQ(run.page[24], press_any_key);
        EXPECT_LE(file_size(out), file.max_output);
        if (file.exact_output) {
            EXPECT_EQ(read_bytes(out), *file.exact_output);
        }
        if (!file.output_begins.empty()) {
            EXPECT_EQ(cut_to(read_bytes(out), file.output_begins.size()), file.output_begins);
        }
        ASSERT_GT(run.peak_kib, 0) << "peak memory not measured";
        std::printf("[ memory   ] %s: peak %ld KiB\n", file.name.c_str(), run.peak_kib);
#if !defined(__SANITIZE_ADDRESS__)
        // An instrumented build keeps freed memory in quarantine: the bound
        // holds for the tool itself.
        EXPECT_LT(static_cast<std::uint64_t>(run.peak_kib) * 1024, memory_bound);
#endif
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
}

std::string header_with(const std::string& vertices, const std::string& faces) {
    std::string header = fixed_header(ByteOrder::big, 0, 0);
    header.replace(header.find("vertex 0"), 8, "vertex " + vertices);
    header.replace(header.find("face 0"), 6, "face " + faces);
    return header;
}

// The header's output: the format line grows by three bytes.
std::uint64_t header_out(const std::string& header) {
    return header.size() + 3;
}

// A big-endian header as the tool writes it: line 2 becomes the
// little-endian format line, every other byte stays.
Bytes converted_header(const std::string& header) {
    const std::string big_line_2 = "ply\n" + format_line(ByteOrder::big) + "\n";
    EXPECT_EQ(header.substr(0, big_line_2.size()), big_line_2);
    return bytes_of("ply\n" + format_line(ByteOrder::little) + "\n" +
                    header.substr(big_line_2.size()));
}

// The records a body gives for the declared counts: a vertex is four 4-byte
// values, reversed, and three bytes as they are; a face a count byte and
// that many 4-byte values, reversed. Past the body's end every byte reads as
// 0, so each missing record is still written, for counts up to 2^24; for a
// larger count the records of that kind stop where the body ends.
Bytes converted_records(const Bytes& body, std::int64_t vertices, std::int64_t faces) {
    constexpr std::int64_t zero_filled_up_to = 16777216;
    std::size_t at = 0;
    const auto next = [&] {
        const std::uint8_t byte = at < body.size() ? body[at] : 0;
        ++at;
        return byte;
    };
    const auto stops = [&](std::int64_t count) {
        return count > zero_filled_up_to && at >= body.size();
    };
    Bytes out;
    const auto reverse_value = [&] {
        std::uint8_t value[4];
        for (auto& byte : value) {
            byte = next();
        }
        out.insert(out.end(), {value[3], value[2], value[1], value[0]});
    };
    for (std::int64_t v = 0; v < vertices && !stops(vertices); ++v) {
        for (int value = 0; value < 4; ++value) {
            reverse_value();
        }
        for (int byte = 0; byte < 3; ++byte) {
            out.push_back(next());
        }
    }
    for (std::int64_t f = 0; f < faces && !stops(faces); ++f) {
        const std::uint8_t count = next();
        out.push_back(count);
        for (int index = 0; index < count; ++index) {
            reverse_value();
        }
    }
    return out;
}

Bytes little_file(const Mesh& mesh) {
    return encode_ply(mesh, ByteOrder::little);
}

Bytes big_file(const Mesh& mesh) {
    return encode_ply(mesh, ByteOrder::big);
}

TEST(HostileFiles, HeadersOfStrangeBytes) {
    const Mesh mesh = sample_mesh(2, 2);
    const std::string header = fixed_header(ByteOrder::big, 2, 2);
    const Bytes body = encode_body(mesh, ByteOrder::big);
    std::string binary_comment = header;
    binary_comment.replace(binary_comment.find("made by"), 7, std::string("\0\xFF\x01\xFE\0", 5));
    std::string little_comment = fixed_header(ByteOrder::little, 2, 2);
    little_comment.replace(little_comment.find("made by"), 7, std::string("\0\xFF\x01\xFE\0", 5));
    // Every line feed, in the body too, made a carriage return.
    Bytes cr_only = concat_bytes(bytes_of(header), body);
    std::replace(cr_only.begin(), cr_only.end(), std::uint8_t{'\n'}, std::uint8_t{'\r'});
    const std::vector<HostileFile> files = {
        {"empty", file_of(""), {cannot_read, "Input file is empty"}, 0, Bytes{}},
        {"one byte", file_of("p"), {cannot_read, no_end_header}, 1, Bytes{}},
        {"NUL and 0xFF in a comment",
         file_of(concat_bytes(bytes_of(binary_comment), body)),
         {},
         header_out(binary_comment) + body.size(),
         concat_bytes(bytes_of(little_comment), encode_body(mesh, ByteOrder::little))},
        {"NUL in the first line",
         file_of(std::string("p\0ly\n", 5) + header.substr(4)),
         {cannot_read, "Header does not have 'ply' as 1st line"},
         5,
         Bytes{}},
        {"0xFF in the format line",
         file_of("ply\nformat binary_big_endian\xFF"
                 "1.0\n" +
                 header.substr(33)),
         {cannot_read, "Line 2 is not a binary format line"},
         33,
         Bytes{}},
        // No line feed anywhere: the whole file is line 1, and no header end.
        {"CR-only line ends",
         file_of(cr_only),
         {cannot_read, no_end_header},
         cr_only.size(),
         Bytes{}},
        {"trailing garbage",
         file_of(concat_bytes(big_file(mesh), Bytes(1000, 0xA5))),
         {},
         header_out(header) + body.size(),
         little_file(mesh)},
    };
    run_table(files);
}

TEST(HostileFiles, LongHeaderLines) {
    const Mesh mesh = sample_mesh(3, 2);
    const std::string header = fixed_header(ByteOrder::big, 3, 2);
    const std::string after_comment = header.substr(header.find("element"));
    const Bytes body = encode_body(mesh, ByteOrder::big);
    constexpr std::uint64_t hundred_mb = 200'000'000;
    constexpr std::uint64_t ten_mb = 10'000'000;
    const std::string long_comment(ten_mb, 'c');
    const std::vector<HostileFile> files = {
        {"200 MB without a line feed",
         streamed("ply ", 'x', hundred_mb - 4, {}),
         {cannot_read, no_end_header},
         hundred_mb,
         Bytes{}},
        {"line 2 of 10 MB",
         streamed("ply\n", 'f', ten_mb, concat_bytes(bytes_of("\n" + after_comment), body)),
         {cannot_read, "Line 2 is not a binary format line"},
         4 + ten_mb + 1,
         Bytes{}},
        {"comment line 3 of 10 MB",
         streamed("ply\nformat binary_big_endian 1.0\ncomment ", 'c', ten_mb,
                  concat_bytes(bytes_of("\n" + after_comment), body)),
         {},
         33 + 3 + 8 + ten_mb + 1 + after_comment.size() + body.size(),
         concat_bytes(bytes_of("ply\nformat binary_little_endian 1.0\ncomment " + long_comment +
                               "\n" + after_comment),
                      encode_body(mesh, ByteOrder::little))},
    };
    run_table(files);
}

// Whether the file at `path` holds `head`, then `middle` repeated to fill
// all but `tail`, then `tail`; read a megabyte at a time.
bool file_is(const std::string& path, const Bytes& head, const std::string& middle,
             const Bytes& tail) {
    std::ifstream in(path, std::ios::binary);
    const auto read_exactly = [&](std::size_t size) {
        std::string bytes(size, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        return in.gcount() == static_cast<std::streamsize>(size) ? bytes : std::string();
    };
    const std::uint64_t size = file_size(path);
    if (size < head.size() + tail.size() ||
        (size - head.size() - tail.size()) % middle.size() != 0 ||
        read_exactly(head.size()) != std::string(head.begin(), head.end())) {
        return false;
    }
    std::string expected_chunk;
    while (expected_chunk.size() < mib) {
        expected_chunk += middle;
    }
    std::uint64_t left = size - head.size() - tail.size();
    while (left > 0) {
        const std::size_t chunk = static_cast<std::size_t>(
            std::min<std::uint64_t>(left, expected_chunk.size() / middle.size() * middle.size()));
        if (read_exactly(chunk) != expected_chunk.substr(0, chunk)) {
            return false;
        }
        left -= chunk;
    }
    return read_exactly(tail.size()) == std::string(tail.begin(), tail.end());
}

// Headers far larger than the memory the tool may take: one line of 200 MB,
// and 200 MB of short comment lines. Both convert, in little memory.
TEST(HostileFiles, HeadersOfHundredsOfMegabytes) {
    const Mesh mesh = sample_mesh(3, 2);
    const std::string header = fixed_header(ByteOrder::big, 3, 2);
    const std::string after_comment = header.substr(header.find("element"));
    const Bytes body = encode_body(mesh, ByteOrder::big);
    const Bytes tail = concat_bytes(bytes_of(after_comment), body);
    const Bytes converted_tail =
        concat_bytes(bytes_of(after_comment), encode_body(mesh, ByteOrder::little));
#if defined(__SANITIZE_ADDRESS__)
    // The instrumented build reads every byte several times slower: the
    // same paths on a tenth of the size (memory is measured without it).
    constexpr std::uint64_t size = 20'000'000;
#else
    constexpr std::uint64_t size = 200'000'000;
#endif
    struct Case {
        const char* name;
        std::string middle;  // repeated to make the 200 MB
    };
    TempFolder folder;
    const std::string in = folder / "in.ply";
    const std::string out = folder / "out.ply";
    for (const Case& c : {Case{"one comment line of 200 MB", "c"},
                          Case{"200 MB of short comment lines", "\ncomment"}}) {
        SCOPED_TRACE(c.name);
        const std::string head = "ply\nformat binary_big_endian 1.0\ncomment";
        streamed(head, '\0', 0, {})(in);
        {
            std::ofstream append(in, std::ios::binary | std::ios::app);
            std::string chunk;
            while (chunk.size() < mib) {
                chunk += c.middle;
            }
            chunk.resize(mib / c.middle.size() * c.middle.size());
            for (std::uint64_t written = 0; written < size; written += chunk.size()) {
                append << chunk;
            }
            append << "\n";
            append.write(reinterpret_cast<const char*>(tail.data()),
                         static_cast<std::streamsize>(tail.size()));
        }
        std::remove(out.c_str());
        const auto run =
            run_headless(type_line(in) + type_line(out) + "wait Press any key\nkey space\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.dialogs.empty()) << run.errors;
        EXPECT_EQ(message_rows(run), Rows{});
        EXPECT_TRUE(file_is(out, bytes_of("ply\nformat binary_little_endian 1.0\ncomment"),
                            c.middle, concat_bytes(bytes_of("\n"), converted_tail)));
        EXPECT_EQ(file_size(out), file_size(in) + 3);
        std::printf("[ memory   ] %s: peak %ld KiB\n", c.name, run.peak_kib);
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(static_cast<std::uint64_t>(run.peak_kib) * 1024, memory_bound);
#endif
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
}

// Names that hold no bytes at positions, as the input or the output: refused
// at the opening with the error dialog, at once and in little memory, with
// no wait on a pipe nobody writes to and no endless read of zeros.
TEST(HostileFiles, NamesThatAreNoFiles) {
    TempFolder folder;
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const std::string in = folder / "in.ply";
    write_bytes(in, big_file(sample_mesh(2, 1)));
    const std::string out = folder / "out.ply";
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        std::string dialog;
    };
    const std::vector<Case> cases = {
        {"endless zeros as the input", "/dev/zero", out, "Unhandled Error #75|Line:95"},
        {"endless zeros as the output", in, "/dev/zero", "Unhandled Error #75|Line:96"},
        {"a pipe nobody writes to as the input", fifo, out, "Unhandled Error #75|Line:95"},
        {"a pipe nobody reads as the output", in, fifo, "Unhandled Error #75|Line:96"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(out.c_str());
        const auto run = run_headless(type_line(c.in) + type_line(c.out) + "answer no\n");
        EXPECT_EQ(run.status, 0);
        ASSERT_EQ(run.dialogs.size(), 1u) << run.errors;
        EXPECT_EQ(run.dialogs[0].substr(0, run.dialogs[0].find('\\')), c.dialog);
        EXPECT_NE(run.dialogs[0].find("Path/File access error"), std::string::npos);
        EXPECT_EQ(read_bytes(in), big_file(sample_mesh(2, 1)));
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(static_cast<std::uint64_t>(run.peak_kib) * 1024, memory_bound);
#endif
    }
}

TEST(HostileFiles, CountsOutOfTheOrdinary) {
    const Mesh mesh = sample_mesh(2, 2);  // two faces of 3 and 4 indices
    const Bytes body = encode_body(mesh, ByteOrder::big);
    // Read as faces from its first byte, this body begins with a face of 255
    // indices, far longer than the body.
    Bytes long_first_face = body;
    long_first_face[0] = 0xFF;
    const auto with_counts = [&](const std::string& vertices, const std::string& faces,
                                 const Bytes& records_in = {}) {
        return file_of(concat_bytes(bytes_of(header_with(vertices, faces)),
                                    records_in.empty() ? body : records_in));
    };
    const auto out_size = [](const std::string& vertices, const std::string& faces) {
        return header_out(header_with(vertices, faces));
    };
    // A refused count writes nothing; counts the pass takes give the header
    // and the records the body yields for them.
    const auto records = [&](const std::string& vertices, const std::string& faces,
                             std::int64_t vertex_records, std::int64_t face_records,
                             const Bytes& records_in = {}) {
        return concat_bytes(converted_header(header_with(vertices, faces)),
                            converted_records(records_in.empty() ? body : records_in,
                                              vertex_records, face_records));
    };
    const std::string all_ones = "&HFFFFFFFFFFFFFFFF";  // -1
    const std::vector<HostileFile> files = {
        {"vertex count 1E30",
         with_counts("1E30", "2"),
         {"VERTEX COUNT TOO LARGE", cannot_process},
         out_size("1E30", "2"),
         Bytes{}},
        {"vertex count -1E30",
         with_counts("-1E30", "2"),
         {"VERTEX COUNT TOO LARGE", cannot_process},
         out_size("-1E30", "2"),
         Bytes{}},
        {"face count -1E30",
         with_counts("2", "-1E30"),
         {"FACE COUNT TOO LARGE", cannot_process},
         out_size("2", "-1E30"),
         Bytes{}},
        // A count that is no number is no count, and a header with property
        // lines converts as it declares: no records of that element, the
        // other's records as the body holds them.
        {"vertex count NaN",
         with_counts("NaN", "2"),
         {},
         out_size("NaN", "2") + 2 * largest_face_bytes,
         records("NaN", "2", 0, 2)},
        {"face count NaN",
         with_counts("2", "NaN"),
         {},
         out_size("2", "NaN") + 2 * vertex_bytes,
         records("2", "NaN", 2, 0)},
        // No vertices: the two faces are read from the vertex bytes, the first
        // of 255 indices, zero-filled past the input's end, and the second
        // only a zero count byte.
        {"vertex count " + all_ones,
         with_counts(all_ones, "2", long_first_face),
         {ends_early},
         out_size(all_ones, "2") + 2 * largest_face_bytes,
         records(all_ones, "2", -1, 2, long_first_face)},
        // No faces: the vertices are converted, the face bytes left behind.
        {"face count " + all_ones,
         with_counts("2", all_ones),
         {},
         out_size("2", all_ones) + 2 * vertex_bytes,
         records("2", all_ones, 2, -1)},
        // Past 2^24 records the pass stops at the input's end: 68 bytes of
        // body give three vertices and a fourth begun and filled with zeros;
        // the two faces then find only the end (a count of 0 each).
        {"vertex count 4294967297",
         with_counts("4294967297", "2"),
         {ends_early},
         out_size("4294967297", "2") + 4 * vertex_bytes + 2,
         records("4294967297", "2", 4294967297, 2)},
        {"face count 4294967297",
         with_counts("2", "4294967297"),
         {ends_early},
         out_size("2", "4294967297") + body.size(),
         records("2", "4294967297", 2, 4294967297)},
    };
    run_table(files);
}

TEST(HostileFiles, BodiesCutShortAndLargestFaces) {
    const Mesh mesh = sample_mesh(3, 3);  // faces of 3, 4 and 5 indices
    const Bytes big = big_file(mesh);
    const Bytes little = little_file(mesh);
    const std::size_t header = fixed_header(ByteOrder::big, 3, 3).size();
    const std::size_t vertices_end = header + 3 * vertex_bytes;
    const std::size_t second_face = vertices_end + 1 + 3 * 4;
    // Counts below 2^24: every declared record is written, zeros past the end.
    const auto allowed = [&](std::size_t faces_left_empty) {
        return header + 3 + 3 * vertex_bytes + (3 - faces_left_empty) * largest_face_bytes +
               faces_left_empty;
    };
    // The input cut to `size` bytes: the header, then every declared record
    // with zeros where the input ran out.
    const auto cut_output = [&](std::size_t size) {
        const Bytes body(big.begin() + static_cast<std::ptrdiff_t>(header),
                         big.begin() + static_cast<std::ptrdiff_t>(size));
        return concat_bytes(converted_header(fixed_header(ByteOrder::big, 3, 3)),
                            converted_records(body, 3, 3));
    };
    const Mesh widest = sample_mesh_with_faces(2, {255, 255, 255});
    const std::vector<HostileFile> files = {
        {"cut in the middle of a vertex",
         file_of(cut_to(big, header + vertex_bytes + 10)),
         {ends_early},
         allowed(3),
         cut_output(header + vertex_bytes + 10),
         cut_to(little, header + 3 + vertex_bytes)},
        {"cut at a face's index count",
         file_of(cut_to(big, second_face)),
         {ends_early},
         allowed(2),
         cut_output(second_face),
         cut_to(little, second_face + 3)},
        {"cut in the middle of a face index",
         file_of(cut_to(big, second_face + 1 + 4 + 2)),
         {ends_early},
         allowed(1),
         cut_output(second_face + 1 + 4 + 2),
         cut_to(little, second_face + 3 + 1 + 4)},
        {"faces of 255 indices",
         file_of(big_file(widest)),
         {},
         header_out(fixed_header(ByteOrder::big, 2, 3)) + 2 * vertex_bytes + 3 * largest_face_bytes,
         little_file(widest)},
    };
    run_table(files);
}

}  // namespace
}  // namespace plyswap::testing
