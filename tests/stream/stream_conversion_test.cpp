// The command line's streamed conversion of binary files against the window
// tool's engine, which the rest of the suite holds to the file format: the
// same bytes for every layout, cut input and refusal, whatever the size of
// the buffers and of the pieces the input arrives in; then what only the
// stream does: bytes after the last record kept, failures, long headers,
// files already in the order asked for.
#include "stream/stream_conversion.h"

#include <gtest/gtest.h>

#include "support/declared_ply.h"
#include "support/memory_streams.h"
#include "window_tool/engine_harness.h"

namespace plyswap::testing {
namespace {

using ply::Encoding;
using stream::StreamResult;

// Both defaults matter to callers: an empty request names no target order, and default reading
// options put no limit on pieces and no failure in the way. Tests override just the field they are
// about.
Streamed stream(const Bytes& input, const stream::StreamRequest& request = {},
                MemoryInput::Options reading = {}) {
    return stream_in_memory(input, request, reading);
}

// Holds copies of what one run of the window tool's engine left behind, since the harness they
// come from is local to window_engine and gone when it returns.
struct Windowed {
    window_tool::ConversionReport report;
    Bytes output;
    bool input_ended_early;
    bool negative_list_count;
};

// Runs the engine on a harness of its own for each input, so nothing carries over between inputs.
// When no out.ply exists the output is empty Bytes, which lets a refused input be compared with
// the stream's output by the same equality as a converted one.
Windowed window_engine(const Bytes& input) {
    EngineHarness engine;
    // The conversion has to come before the return statement reads the harness: the output file
    // and the two state flags are results of this call.
    const auto report = engine.convert(input);
    return {report, engine.fs.exists("out.ply") ? engine.output() : Bytes{},
            engine.state.input_ended_early, engine.state.negative_list_count};
}

struct Input {
    std::string name;
    Bytes bytes;
};

// Builds the inputs for the comparison with the window engine. Each must end at or before its last
// record, because the test expects a tail of zero bytes for every input that converts. The name
// goes into the failure trace.
std::vector<Input> inputs() {
    std::vector<Input> all;
    for (const ByteOrder order : {ByteOrder::big, ByteOrder::little}) {
        const std::string in = order == ByteOrder::big ? " from big" : " from little";
        std::vector<int> counts;
        // Gives 0, 17, 34 and so on up to 255: sixteen list counts that take in both ends of a
        // byte's range.
        for (int n = 0; n < 256; n += 17) {
            counts.push_back(n);
        }
        all.push_back(
            {"fixed records" + in, encode_ply(sample_mesh_with_faces(40, counts), order)});
        std::uint64_t next = 1;
        PlyFile cloud = point_cloud_file(60, next);
        all.push_back({"point cloud" + in, encode_declared(cloud, order)});
        PlyFile lists;
        // The counts mix a short run of equal ones with a change, an empty list and 255, the most
        // a uchar count can state.
        lists.elements.push_back(make_element("face", {{"int", "vertex_indices", "uchar"}}, 40,
                                              {3, 3, 3, 4, 0, 255}, next));
        // A scalar follows the list, so its place moves with the count: a record takes 2 + 8n + 2
        // bytes, which is 4 for no items and 76 for nine.
        lists.elements.push_back(
            make_element("strip", {{"double", "w", "ushort"}, {"short", "s"}}, 5, {0, 9, 1}, next));
        lists.elements.push_back(
            make_element("signed", {{"uint16", "v", "int8"}}, 6, {2, 1}, next));
        all.push_back({"lists of every count size" + in, encode_declared(lists, order)});
        // One list longer than any buffer tried.
        PlyFile long_list;
        // 3000 ints take 12,000 bytes, far more than the requested buffers of 16 and 100 bytes, so
        // the list can't be handled there as one piece; the 1 MiB buffer has room for it.
        long_list.elements.push_back(
            make_element("path", {{"int", "points", "uint"}}, 2, {3000, 2}, next));
        all.push_back({"a list of 3000 items" + in, encode_declared(long_list, order)});
        // Runs of one count far longer than the blocks copied at a time.
        std::vector<std::uint64_t> runs(5000, 3);
        // 5000 threes and then 4000 fours make 9000 counts, one for each record of the two
        // elements below, so the count changes just once, at record 5000.
        runs.insert(runs.end(), 4000, 4);
        PlyFile long_runs;
        long_runs.elements.push_back(
            make_element("face", {{"int", "vertex_indices", "uchar"}}, 9000, runs, next));
        // The same runs with a four-byte count that needs swapping itself: records are 16 and 20
        // bytes here, against 13 and 17 with the uchar count above.
        long_runs.elements.push_back(
            make_element("tristrip", {{"int", "vertex_indices", "uint"}}, 9000, runs, next));
        all.push_back({"faces in runs of thousands" + in, encode_declared(long_runs, order)});
    }
    // A negative count of a signed type reads as no items; it is written as it is.
    std::uint64_t next = 1;
    PlyFile negative;
    // The middle count must be 0. Its record is then the count byte alone, so turning that byte
    // negative leaves no stray item bytes and the third record still starts where it should.
    negative.elements.push_back(make_element("face", {{"int", "v", "char"}}, 3, {2, 0, 1}, next));
    Bytes with_negative = encode_declared(negative, ByteOrder::big);
    const std::string header = declared_header(negative, ByteOrder::big);
    // The first record is one count byte and two four-byte ints, 9 bytes in all, so the second
    // record's count lies 9 bytes past the header. As a signed byte 0xfe is -2.
    with_negative[header.size() + 1 + 8] = 0xfe;  // the second record's count: -2
    all.push_back({"a negative list count", with_negative});
    // Cut short: the fixed records fill with zeros; a declared layout stops
    // before the first value it does not hold whole.
    const Bytes fixed = encode_ply(sample_mesh(4, 3), ByteOrder::big);
    const Bytes declared = encode_declared(point_cloud_file(3, next), ByteOrder::little);
    // Cuts run 1, 4, 7 up to 79. Steps of three reach every position within a four-byte value: 1,
    // 4, 7 and 10 leave remainders 1, 0, 3 and 2. Both files must be longer than 79 bytes, or the
    // end iterator below would fall before the beginning.
    for (std::size_t cut = 1; cut < 80; cut += 3) {
        all.push_back({"fixed records less " + std::to_string(cut) + " bytes",
                       Bytes(fixed.begin(), fixed.end() - static_cast<std::ptrdiff_t>(cut))});
        all.push_back({"point cloud less " + std::to_string(cut) + " bytes",
                       Bytes(declared.begin(), declared.end() - static_cast<std::ptrdiff_t>(cut))});
    }
    // Counts past what the fixed records fill with zeros: the element ends
    // at the input's end.
    Bytes huge = bytes_of(fixed_header(ByteOrder::big, 20000000, 5));
    huge.insert(huge.end(), 50, 0x41);
    all.push_back({"a vertex count of twenty million over 50 bytes", huge});
    // Refused: the window tool's rows, and nothing written.
    all.push_back({"no vertex count", bytes_of("ply\nformat binary_big_endian 1.0\ncomment\n"
                                               "element face 1\nend_header\n")});
    all.push_back({"not ply", bytes_of("plx\nformat binary_big_endian 1.0\nend_header\n")});
    all.push_back({"an unknown type", bytes_of("ply\nformat binary_big_endian 1.0\nelement v 1\n"
                                               "property quad x\nend_header\n")});
    return all;
}

// Runs the window engine once per input and holds six streamed runs to that result, three buffer
// sizes by two piece sizes. A new layout or kind of damage needs only another entry in inputs().
TEST(StreamConversion, GivesTheWindowEnginesBytesWhateverTheBuffersAndPieces) {
    for (const Input& input : inputs()) {
        SCOPED_TRACE(input.name);
        const Windowed window = window_engine(input.bytes);
        std::vector<std::string> window_rows(window.report.rows.begin(), window.report.rows.end());
        for (const std::size_t buffer : {std::size_t{16}, std::size_t{100}, std::size_t{1} << 20}) {
            // Pieces of 7 bytes don't line up with values of 2, 4 or 8 bytes, so values get split
            // between reads; SIZE_MAX sets no practical limit on a read.
            for (const std::size_t piece : {std::size_t{7}, SIZE_MAX}) {
                SCOPED_TRACE("buffer " + std::to_string(buffer) + ", pieces " +
                             std::to_string(piece));
                stream::StreamRequest request;
                request.buffer_bytes = buffer;
                const Streamed streamed = stream(input.bytes, request, {.piece = piece});
                // Compared before the refusal branch on purpose: for a refused input the window
                // output is empty, so this also checks that the stream wrote nothing.
                EXPECT_EQ(streamed.output, window.output);
                // The window report has no refusal flag that is read here; records_copied being
                // false stands for it. The remaining checks concern converted files, so they are
                // skipped.
                if (!window.report.records_copied) {
                    EXPECT_EQ(streamed.report.result, StreamResult::refused);
                    EXPECT_EQ(streamed.report.refusal, window_rows);
                    continue;
                }
                EXPECT_EQ(streamed.report.result, StreamResult::converted);
                EXPECT_EQ(streamed.report.input_ended_early, window.input_ended_early);
                EXPECT_EQ(streamed.report.negative_list_count, window.negative_list_count);
                EXPECT_EQ(streamed.report.tail_bytes, 0u);
            }
        }
    }
}

// Converts records with extra bytes behind them, then converts the result again. The tail must
// pass through both times unswapped, or the second output would differ from the input.
TEST(StreamConversion, BytesAfterTheLastRecordAreKeptCountedAndComeBack) {
    std::uint64_t next = 1;
    const Bytes floats(7904, 0x3f);
    struct Case {
        const char* name;
        Bytes records;
        Bytes tail;
    };
    for (const Case& c : {
             Case{"a stray line feed after fixed records",
                  encode_ply(sample_mesh(5, 4), ByteOrder::big), bytes_of("\n")},
             Case{"float colours under a uchar header",
                  encode_declared(point_cloud_file(8, next), ByteOrder::little), floats},
         }) {
        SCOPED_TRACE(c.name);
        const Bytes input = concat_bytes(c.records, c.tail);
        const Streamed there = stream(input);
        EXPECT_EQ(there.report.result, StreamResult::converted);
        EXPECT_EQ(there.report.tail_bytes, c.tail.size());
        // The window engine gets the records without the tail, and the tail is joined on
        // afterwards. The expected bytes therefore don't depend on how that engine treats trailing
        // bytes.
        EXPECT_EQ(there.output, concat_bytes(window_engine(c.records).output, c.tail));
        // The same default request serves the way back. One case starts big-endian and the other
        // little-endian, so between them both directions are run twice.
        const Streamed back = stream(there.output);
        EXPECT_EQ(back.report.tail_bytes, c.tail.size());
        EXPECT_EQ(back.output, input);
    }
}

TEST(StreamConversion, AFileAlreadyInTheOrderAskedForIsCopiedOrLeftAlone) {
    const Bytes input =
        concat_bytes(encode_ply(sample_mesh(3, 2), ByteOrder::little), bytes_of("and a tail"));
    stream::StreamRequest request;
    request.to = Encoding::binary_little_endian;
    const Streamed copied = stream(input, request);
    EXPECT_EQ(copied.report.result, StreamResult::unchanged);
    EXPECT_EQ(copied.output, input);
    // The result stays unchanged either way, so a caller can't tell from it whether a copy was
    // written; that depends on this flag in its own request.
    request.copy_when_unchanged = false;
    const Streamed left = stream(input, request);
    EXPECT_EQ(left.report.result, StreamResult::unchanged);
    EXPECT_EQ(left.output, Bytes{});
}

// A header of no element lines is the empty file the format allows, and a
// header whose end_header is the input's last bytes is whole: each goes
// into every encoding, the format line's word replaced and a missing line
// end written in the header's own style; into its own encoding it is
// copied byte for byte. What follows an empty header is its tail.
TEST(StreamConversion, NoElementsAndEndHeaderLastConvertIntoEveryEncoding) {
    // An entry with a line end in added has no tail, since bytes directly after an unfinished
    // end_header would belong to that line instead of following the header.
    struct Case {
        const char* name;
        std::string header;  // FORMAT stands for the encoding word
        std::string added;   // the line end a conversion gives it
        std::string tail = "";
    };
    const Case cases[] = {
        {"no elements", "ply\nformat FORMAT 1.0\nend_header\n", ""},
        {"no elements, a comment, CR LF",
         "ply\r\nformat FORMAT 1.0\r\ncomment empty scan\r\nend_header\r\n", ""},
        {"no elements, lone CRs", "ply\rformat FORMAT 1.0\rend_header\r", ""},
        {"no elements, and a tail", "ply\nformat FORMAT 1.0\nend_header\n", "", "tail"},
        {"no elements, end_header last", "ply\nformat FORMAT 1.0\nend_header", "\n"},
        {"no records, end_header last",
         "ply\nformat FORMAT 1.0\nelement vertex 0\nproperty float x\nend_header", "\n"},
        {"end_header last after CR LF",
         "ply\r\nformat FORMAT 1.0\r\nelement vertex 0\r\nproperty float x\r\nend_header", "\r\n"},
        {"end_header last after lone CRs", "ply\rformat FORMAT 1.0\rend_header", "\r"},
    };
    // Takes the text by value, so the case's template survives for the next encoding. The search
    // is case-sensitive and passes over the keyword format. A header without FORMAT would make
    // replace throw, as find would return npos.
    const auto with_word = [](std::string text, const std::string& word) {
        text.replace(text.find("FORMAT"), 6, word);
        return text;
    };
    const std::pair<Encoding, std::string> encodings[] = {
        {Encoding::ascii, "ascii"},
        {Encoding::binary_big_endian, "binary_big_endian"},
        {Encoding::binary_little_endian, "binary_little_endian"},
    };
    for (const Case& c : cases) {
        for (const auto& [from, from_word] : encodings) {
            const Bytes input = bytes_of(with_word(c.header, from_word) + c.tail);
            for (const auto& [to, to_word] : encodings) {
                SCOPED_TRACE(std::string(c.name) + ", " + from_word + " to " + to_word);
                stream::StreamRequest request;
                request.to = to;
                // One byte at a time puts the CR and LF of a pair in different reads, and lets the
                // input end right after the last letter of end_header.
                for (const std::size_t piece : {std::size_t{1}, SIZE_MAX}) {
                    const Streamed result = stream(input, request, {.piece = piece});
                    // Nothing from added is expected here: a copy keeps even a missing final line
                    // end missing.
                    if (from == to) {
                        EXPECT_EQ(result.report.result, StreamResult::unchanged);
                        EXPECT_EQ(result.output, input);
                        continue;
                    }
                    EXPECT_EQ(result.report.result, StreamResult::converted)
                        << (result.report.refusal.empty() ? "" : result.report.refusal[0]);
                    // For the case ending after CR LF lines, going from ascii to binary_big_endian
                    // replaces the word and appends "\r\n"; for the lone CR case it appends "\r".
                    EXPECT_EQ(result.output,
                              bytes_of(with_word(c.header, to_word) + c.added + c.tail));
                    EXPECT_EQ(result.report.tail_bytes, c.tail.size());
                    // A missing line end after end_header doesn't count as input cut short,
                    // because no record is missing.
                    EXPECT_FALSE(result.report.input_ended_early);
                }
            }
            // A header rewritten plain gets LF line ends, the missing one too.
            SCOPED_TRACE(std::string(c.name) + ", " + from_word + ", plain");
            stream::StreamRequest plain;
            // Asking for a plain header makes even ascii to ascii a conversion: the result below
            // must be converted for each source encoding, not unchanged.
            plain.plain_header = true;
            plain.to = Encoding::ascii;
            std::string expected = with_word(c.header, "ascii");
            // CR LF has to be replaced before lone CR. The other way round, "\r\n" would become
            // "\n\n" and add an empty line to the expected header.
            for (const std::string ending : {"\r\n", "\r"}) {
                for (std::size_t at = 0; (at = expected.find(ending, at)) != std::string::npos;) {
                    expected.replace(at, ending.size(), "\n");
                    ++at;
                }
            }
            const Streamed result = stream(input, plain);
            EXPECT_EQ(result.report.result, StreamResult::converted);
            // The supplied line end is "\n" whatever style added holds, unlike the conversions
            // above that keep the header's style.
            EXPECT_EQ(result.output, bytes_of(expected + (c.added.empty() ? "" : "\n") + c.tail));
        }
    }
}

TEST(StreamConversion, AFailedReadOrWriteSaysWhereAndStops) {
    // The encoded mesh has to be longer than 50,000 bytes, or the read failure set below would
    // never be reached; its output must likewise pass 4096 bytes for the write failure.
    const Bytes input = encode_ply(sample_mesh(2000, 1000), ByteOrder::big);
    {
        MemoryInput in(input, {.fail_at = 50000, .error = 5});
        MemoryOutput out;
        stream::StreamConversion conversion(in, out, {});
        const auto report = conversion.run();
        EXPECT_EQ(report.result, StreamResult::failed);
        // An ASSERT, not an EXPECT: the lines after it dereference failure, which must not happen
        // when it is empty.
        ASSERT_TRUE(report.failure);
        EXPECT_FALSE(report.failure->writing);
        EXPECT_EQ(report.failure->offset, 50000u);
        EXPECT_EQ(report.failure->error, 5);
    }
    {
        MemoryInput in(input);
        // The output takes 4096 bytes and then fails with the given error. The reported offset
        // counts output bytes here, where the read failure above counts input bytes.
        MemoryOutput out(4096, 27);  // EFBIG
        stream::StreamConversion conversion(in, out, {});
        const auto report = conversion.run();
        EXPECT_EQ(report.result, StreamResult::failed);
        ASSERT_TRUE(report.failure);
        EXPECT_TRUE(report.failure->writing);
        EXPECT_EQ(report.failure->offset, 4096u);
        EXPECT_EQ(report.failure->error, 27);
        // What was written before the failure stays in the output; the conversion doesn't take it
        // back.
        EXPECT_EQ(out.bytes().size(), 4096u);
    }
}

TEST(StreamConversion, AHeaderTooLongToKeepIsReadAgainFromAFileButNotFromAPipe) {
    std::uint64_t next = 1;
    PlyFile file = point_cloud_file(4, next);
    // A hundred lines of 47 characters come to 4,700 bytes before line ends, well past the 256
    // bytes kept below.
    file.preamble.assign(100, "comment a header longer than what is kept of it");
    const Bytes input = encode_declared(file, ByteOrder::big);
    stream::StreamRequest request;
    request.kept_header_bytes = 256;
    const Streamed from_file = stream(input, request);
    EXPECT_EQ(from_file.report.result, StreamResult::converted);
    EXPECT_EQ(from_file.output, encode_declared(file, ByteOrder::little));
    // Without rewinding, the part of the header that wasn't kept can't be had again. The empty
    // output shows that the refusal comes before any byte is written.
    const Streamed from_pipe = stream(input, request, {.rewindable = false});
    EXPECT_EQ(from_pipe.report.result, StreamResult::refused);
    EXPECT_EQ(from_pipe.output, Bytes{});
}

TEST(StreamConversion, AnEndlessStreamIsRefusedAtOnce) {
    const std::string line_too_long =
        "is longer than 1,048,576 bytes, the most a header line read from a pipe or device may "
        "hold";
    struct Case {
        const char* name;
        std::string head;
        std::vector<std::string> rows;
        // The most bytes the conversion may take from the input before it refuses. The second case
        // allows the 1 MiB line limit plus 512 KiB for the lines before it and for reading ahead.
        std::uint64_t most_read;
    };
    const Case cases[] = {
        {"zero bytes from the first",
         "",
         {"Can not read this type of file", "Header does not have 'ply' as 1st line"},
         std::size_t{256} << 10},
        {"a line that never ends after the format line",
         "ply\nformat binary_little_endian 1.0\ncomment ",
         {"Can not read this type of file", "Header line 3 " + line_too_long},
         (std::size_t{1} << 20) + (std::size_t{512} << 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the head and then goes on without end, so a conversion that waited for the end of
        // the input would hang this test instead of failing an expectation.
        EndlessInput in(c.head);
        MemoryOutput out;
        const stream::StreamReport report = stream::StreamConversion(in, out, {}).run();
        EXPECT_EQ(report.result, StreamResult::refused);
        EXPECT_EQ(report.refusal, c.rows);
        EXPECT_EQ(out.bytes(), Bytes{});
        EXPECT_LE(in.given(), c.most_read);
    }
}

// A header line from a pipe may be 1 MiB long, and no longer; from a file,
// which ends, any length.
TEST(StreamConversion, HeaderLinesFromAPipeAreBoundedButNotFromAFile) {
    // Returns a big-endian file whose comment line has exactly the given length without its line
    // end, and the little-endian file expected from it. "comment " is 8 characters, so 1,048,576
    // asks for 1,048,568 letters. A length below 8 would wrap around in the subtraction.
    const auto with_comment = [](std::size_t bytes) {
        std::uint64_t next = 1;
        PlyFile file = point_cloud_file(2, next);
        file.preamble = {"comment " + std::string(bytes - 8, 'c')};
        return std::pair{encode_declared(file, ByteOrder::big),
                         encode_declared(file, ByteOrder::little)};
    };
    const auto [longest, longest_converted] = with_comment(std::size_t{1} << 20);
    // One byte over the limit, so that together with the file above it pins the exact boundary:
    // 1,048,576 bytes pass and 1,048,577 don't.
    const auto [longer, longer_converted] = with_comment((std::size_t{1} << 20) + 1);
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a file");
        // The line of exactly 1 MiB must convert from both kinds of input; only the longer one
        // separates a pipe from a file.
        const Streamed at_most = stream(longest, {}, {.rewindable = !pipe});
        EXPECT_EQ(at_most.report.result, StreamResult::converted);
        EXPECT_EQ(at_most.output, longest_converted);
        const Streamed past = stream(longer, {}, {.rewindable = !pipe});
        if (!pipe) {
            EXPECT_EQ(past.report.result, StreamResult::converted);
            EXPECT_EQ(past.output, longer_converted);
            continue;
        }
        EXPECT_EQ(past.report.result, StreamResult::refused);
        EXPECT_EQ(past.report.refusal,
                  (std::vector<std::string>{"Can not read this type of file",
                                            "Header line 3 is longer than 1,048,576 bytes, the "
                                            "most a header line read from a pipe or device may "
                                            "hold"}));
        EXPECT_EQ(past.output, Bytes{});
    }
}

}  // namespace
}  // namespace plyswap::testing
