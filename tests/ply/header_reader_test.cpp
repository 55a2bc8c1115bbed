// The command line's header reading: line endings as they come, the format
// line after other lines, every encoding, where the body begins and where
// the encoding word lies, what is noted for checking; the same whatever
// pieces the bytes arrive in.
#include "ply/header_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plyswap::ply {
namespace {

// What one run of the reader left behind. The header is held by value because the reader it came
// from is local to read_in_pieces.
struct Read {
    HeaderVerdict verdict;
    ReadHeader header;
    std::size_t used;  // bytes taken
};

// Feeds the text to a fresh reader, at most `piece` bytes a call, until the text is used up, the
// reader is done or it takes less than it was offered. With `end_input` false the reader is not
// told that the input is over, so a test can see what the bytes alone decide.
Read read_in_pieces(const std::string& text, std::size_t piece, bool end_input = true) {
    HeaderReader reader;
    std::size_t used = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    while (used < text.size() && !reader.done()) {
        // The last piece may be shorter: ten bytes in pieces of four go as 4, 4 and 2. SIZE_MAX
        // therefore offers the whole text in one call.
        const std::size_t size = std::min(piece, text.size() - used);
        const std::size_t taken = reader.take({bytes + used, size});
        used += taken;
        // Taking less than offered means the reader wants no more. Without this stop, a reader
        // that took nothing and was not done would be offered the same bytes for ever.
        if (taken < size) {
            break;
        }
    }
    // Empty text skips the loop entirely, so its empty_input verdict can only come from this call.
    if (end_input && !reader.done()) {
        reader.take_end_of_input();
    }
    return {reader.header().verdict, reader.header(), used};
}

// The defaults describe a big-endian header in LF lines. Refused headers leave them as they are,
// since only their verdict is compared.
struct Case {
    const char* name;
    std::string header;  // an accepted header is followed by a body
    HeaderVerdict verdict;
    Encoding encoding = Encoding::binary_big_endian;
    LineEnding ending = LineEnding::lf;
    bool mixed = false;
};

// Bytes of a body that look like line ends and header words.
const std::string body = "\x01\r\n\rend_header\n\x03";

// Among the accepted headers, `ending` is the one that closes end_header: LF lines with a final CR
// LF report crlf and count as mixed. In LF lines a CR is an ordinary byte, so "end_header\rX" is
// some other line and the header runs on to the next end_header. The unreadable count has
// seventeen hexadecimal digits after its prefix, one more than 64 bits can hold.
std::vector<Case> cases() {
    return {
        {"LF",
         "ply\nformat binary_big_endian 1.0\nelement vertex 1\nproperty float x\nend_header\n",
         HeaderVerdict::accepted},
        {"CR LF",
         "ply\r\nformat binary_little_endian 1.0\r\nelement vertex 1\r\nproperty float x\r\n"
         "end_header\r\n",
         HeaderVerdict::accepted, Encoding::binary_little_endian, LineEnding::crlf},
        {"lone CR throughout",
         "ply\rformat ascii 1.0\relement vertex 1\rproperty float x\rend_header\r",
         HeaderVerdict::accepted, Encoding::ascii, LineEnding::cr},
        {"only end_header in CR LF",
         "ply\nformat binary_big_endian 1.0\nelement vertex 1\nproperty float x\nend_header\r\n",
         HeaderVerdict::accepted, Encoding::binary_big_endian, LineEnding::crlf, true},
        {"blanks around words", "ply\n format  ascii  1.0 \n end_header \n",
         HeaderVerdict::accepted, Encoding::ascii},
        {"comment before the format line", "ply\ncomment made here\nformat ascii 1.0\nend_header\n",
         HeaderVerdict::accepted, Encoding::ascii},
        {"LF lines: a CR inside end_header is no line end",
         "ply\nformat ascii 1.0\nend_header\rX\nend_header\n", HeaderVerdict::accepted,
         Encoding::ascii},
        {"empty input", "", HeaderVerdict::empty_input},
        {"not ply", "plyx\nformat ascii 1.0\nend_header\n", HeaderVerdict::not_ply},
        {"CR LF first line of another word", "pl\r\n", HeaderVerdict::not_ply},
        {"no end_header", "ply\nformat ascii 1.0\nelement vertex 1\n",
         HeaderVerdict::no_end_header},
        {"no format line", "ply\ncomment x\nend_header\n", HeaderVerdict::no_format_line},
        {"unknown encoding", "ply\nformat binary 1.0\nend_header\n", HeaderVerdict::unknown_format},
        {"element before the format line", "ply\nelement vertex 1\nformat ascii 1.0\nend_header\n",
         HeaderVerdict::layout_before_format},
        {"count of a prefix form too long",
         "ply\nformat ascii 1.0\nelement vertex &H123456789ABCDEF01\nend_header\n",
         HeaderVerdict::unreadable_count},
    };
}

TEST(HeaderReader, EndingsEncodingsAndWhereTheBodyBegins) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const bool accepted = c.verdict == HeaderVerdict::accepted;
        // The body brings line ends and an end_header of its own, so a reader that ran past the
        // real end would show it in the length or in the bytes taken.
        const std::string text = accepted ? c.header + body : c.header;
        const Read whole = read_in_pieces(text, SIZE_MAX);
        EXPECT_EQ(whole.verdict, c.verdict);
        // The remaining fields are checked for accepted headers only.
        if (!accepted) {
            continue;
        }
        // The text is longer than this by the body's 16 bytes, so the length has to come from
        // finding the end of the header, not from the size of the input.
        EXPECT_EQ(whole.header.length, c.header.size());
        EXPECT_EQ(whole.used, c.header.size()) << "the body's bytes are left to the body";
        EXPECT_EQ(whole.header.encoding, c.encoding);
        EXPECT_EQ(whole.header.ending, c.ending);
        EXPECT_EQ(whole.header.mixed_endings, c.mixed);
        // The encoding word lies where the header says.
        EXPECT_EQ(text.substr(whole.header.encoding_word_begin,
                              whole.header.encoding_word_end - whole.header.encoding_word_begin),
                  encoding_word(c.encoding));
        // Byte by byte, or in pieces of three, the same.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}}) {
            // One byte a call splits every CR LF across two calls, so the reader has to remember a
            // CR until the next byte comes. Pieces of three also let one call straddle the end of
            // the header and the start of the body.
            SCOPED_TRACE(piece);
            const Read pieces = read_in_pieces(text, piece);
            EXPECT_EQ(pieces.verdict, c.verdict);
            EXPECT_EQ(pieces.used, whole.used);
            EXPECT_EQ(pieces.header.ending, whole.header.ending);
            // The offset counts from the start of the input, not of the piece: after "ply\nformat
            // " the encoding word begins at 11 whatever the piece size.
            EXPECT_EQ(pieces.header.encoding_word_begin, whole.header.encoding_word_begin);
        }
    }
}

TEST(HeaderReader, TheHeaderEndsWithItsLastLineEndEvenWithNoBodyYet) {
    // A lone CR after "ply" needs the next byte to tell; at the end of the
    // header it does not: the header is whole without waiting for more.
    const Read cr = read_in_pieces("ply\rformat ascii 1.0\rend_header\r", SIZE_MAX, false);
    // No end of input was announced, so this verdict was reached within take itself.
    EXPECT_EQ(cr.verdict, HeaderVerdict::accepted);
    const Read lf = read_in_pieces("ply\nformat ascii 1.0\nend_header\n", SIZE_MAX, false);
    EXPECT_EQ(lf.verdict, HeaderVerdict::accepted);
}

// end_header as the input's last bytes ends the header all the same, its
// missing line end noted, the ending the lines before it had kept for it;
// any other last line without its line end leaves the header unfinished.
TEST(HeaderReader, EndHeaderEndingTheInputEndsTheHeader) {
    // Hides the Case of the enclosing namespace inside this test. `lines` stays 0 for refused
    // headers, where it is not compared.
    struct Case {
        const char* name;
        std::string text;
        HeaderVerdict verdict;
        LineEnding ending = LineEnding::lf;
        std::uint64_t lines = 0;  // of an accepted header
    };
    // A CR as the very last byte spoils the ending in both LF and CR LF lines: in the first it
    // belongs to the word, in the second it is half of a line end whose LF never comes. A bare
    // "ply" is a good first line, so it lacks an end_header and is not refused as another format.
    const Case cases[] = {
        {"LF lines", "ply\nformat ascii 1.0\nelement v 0\nproperty uchar x\nend_header",
         HeaderVerdict::accepted, LineEnding::lf, 5},
        {"CR LF lines", "ply\r\nformat binary_little_endian 1.0\r\nend_header",
         HeaderVerdict::accepted, LineEnding::crlf, 3},
        {"lone CR lines", "ply\rformat binary_big_endian 1.0\rend_header", HeaderVerdict::accepted,
         LineEnding::cr, 3},
        {"blanks around it", "ply\nformat ascii 1.0\n  end_header  ", HeaderVerdict::accepted,
         LineEnding::lf, 3},
        {"a CR after it in LF lines is a byte of the line", "ply\nformat ascii 1.0\nend_header\r",
         HeaderVerdict::no_end_header},
        {"half a CR LF", "ply\r\nformat ascii 1.0\r\nend_header\r", HeaderVerdict::no_end_header},
        {"another word", "ply\nformat ascii 1.0\nend_headers", HeaderVerdict::no_end_header},
        {"a comment last", "ply\nformat ascii 1.0\ncomment end_header",
         HeaderVerdict::no_end_header},
        {"before any format line", "ply\nend_header", HeaderVerdict::no_format_line},
        {"the first line only", "ply", HeaderVerdict::no_end_header},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{4}, SIZE_MAX}) {
            SCOPED_TRACE(piece);
            // The same text is read twice by separate readers, first without and then with the end
            // of input, to show that only the end of input settles the verdict. This holds even
            // for the header that has no format line.
            const Read unended = read_in_pieces(c.text, piece, false);
            EXPECT_EQ(unended.verdict, HeaderVerdict::reading) << "more bytes may still come";
            const Read read = read_in_pieces(c.text, piece);
            EXPECT_EQ(read.verdict, c.verdict);
            const bool accepted = c.verdict == HeaderVerdict::accepted;
            // In this table the flag goes with acceptance: it is set for a header that end of
            // input completed and stays false for a refused one.
            EXPECT_EQ(read.header.end_header_unterminated, accepted);
            if (accepted) {
                // The length counts the bytes present and adds nothing for the missing line end.
                EXPECT_EQ(read.header.length, c.text.size());
                EXPECT_EQ(read.header.ending, c.ending);
                // A missing line end is not a different one, so it does not make the endings
                // mixed.
                EXPECT_FALSE(read.header.mixed_endings);
                // The unterminated line counts as well: ply, format, element, property and
                // end_header make 5.
                EXPECT_EQ(read.header.lines, c.lines);
            }
        }
    }
    // With its line end it is no such header.
    const Read ended = read_in_pieces("ply\nformat ascii 1.0\nend_header\n", SIZE_MAX);
    EXPECT_EQ(ended.verdict, HeaderVerdict::accepted);
    EXPECT_FALSE(ended.header.end_header_unterminated);
}

TEST(HeaderReader, VersionCountsLayoutAndWhatTheCheckerNotes) {
    const std::string text =
        "ply\n"
        "obj_info made by a scanner\n"
        "format binary_little_endian 1.1\n"
        "comment first\n"
        "\n"
        "element vertex 3\n"
        "property float x\n"
        "property float x\n"
        "colour red\n"
        "element vertex 2\n"
        "property list uchar int vertex_indices\n"
        "end_header\n";
    const Read read = read_in_pieces(text, SIZE_MAX);
    ASSERT_EQ(read.verdict, HeaderVerdict::accepted);
    const ReadHeader& header = read.header;
    EXPECT_EQ(header.version, "1.1");
    // Lines count from 1, with "ply" as the first.
    EXPECT_EQ(header.format_line, 3u);
    // The keyword is stripped from the stored text. The obj_info line is kept although it stands
    // before the format line, which is noted separately below.
    EXPECT_EQ(header.comments, std::vector<std::string>{"first"});
    EXPECT_EQ(header.obj_info, std::vector<std::string>{"made by a scanner"});
    // The fixed columns are read from the second line after the format line.
    EXPECT_EQ(header.vertex_count, 2);
    const RecordLayout& layout = header.layout.layout();
    // Asserted, not just expected, because the lines below index into the elements.
    ASSERT_EQ(layout.elements.size(), 2u);
    EXPECT_EQ(layout.elements[0].records, 3);
    ASSERT_EQ(layout.fields_of(layout.elements[1]).size(), 1u);
    const FieldLayout& list = layout.fields_of(layout.elements[1])[0];
    EXPECT_TRUE(list.is_list);
    EXPECT_EQ(layout.name_of(list), "vertex_indices");
    EXPECT_EQ(type_word(list.count).name, "uchar");
    EXPECT_EQ(type_word(list.type).name, "int");
    // Reducing each note to its kind and line lets one comparison check the kinds, the lines and
    // their order together.
    std::vector<std::pair<HeaderNote::Kind, std::uint64_t>> notes;
    for (const HeaderNote& note : header.notes) {
        notes.emplace_back(note.kind, note.line);
    }
    EXPECT_EQ(notes, (std::vector<std::pair<HeaderNote::Kind, std::uint64_t>>{
                         {HeaderNote::Kind::before_format, 2},
                         {HeaderNote::Kind::empty_line, 5},
                         {HeaderNote::Kind::duplicate_property, 8},
                         {HeaderNote::Kind::unknown_keyword, 9},
                         {HeaderNote::Kind::duplicate_element, 10},
                     }));
    EXPECT_EQ(header.note_count, 5u);
}

// A first line is refused at the first byte that no line reading "ply" can
// hold, blanks around it counted as its text's are: no line end need come.
TEST(HeaderReader, AFirstLineThatCannotBePlyIsRefusedAtItsFirstWrongByte) {
    // Another local Case. `bytes` is a std::string so that it can hold zero bytes, which would end
    // a C string.
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t refused_at;  // bytes taken up to the refusal; 0 for none yet
    };
    // The refusal position counts the wrong byte itself: three blanks and an x give 4, and "ply
    // y" gives 6 because the blanks after the word are still allowed. A line end after "pl" is
    // wrong at byte 3. The long fillers show that thousands of further bytes are neither needed
    // nor taken. Rows with 0 could all still become a line reading "ply".
    const Case cases[] = {
        {"a zero byte first", std::string(4096, '\0'), 1},
        {"a letter after blanks", "   x" + std::string(4096, 'x'), 4},
        {"a wrong third letter", "plx" + std::string(4096, ' '), 3},
        {"capitals", "PLY\n", 1},
        {"a tab is no blank", "\tply\n", 1},
        {"a tab after the word", "ply\t\n", 4},
        {"a word after blanks after the word", "ply  y", 6},
        {"a zero byte after the word", std::string("ply\0", 4), 4},
        {"a line end too soon", "pl\n", 3},
        {"a lone CR too soon", "pl\rformat ascii 1.0\r", 3},
        {"blanks around the word", "  ply   ", 0},
        {"the start of the word", "pl", 0},
        {"the word, then its CR", "ply\r", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t piece : {std::size_t{1}, SIZE_MAX}) {
            SCOPED_TRACE(piece);
            // The end of input is held back, so a refusal here comes from the bytes alone.
            const Read read = read_in_pieces(c.bytes, piece, false);
            if (c.refused_at == 0) {
                EXPECT_EQ(read.verdict, HeaderVerdict::reading);
                // While the line may still turn out right, every byte offered is taken.
                EXPECT_EQ(read.used, c.bytes.size());
                continue;
            }
            EXPECT_EQ(read.verdict, HeaderVerdict::not_ply);
            // Holds for the whole text in one call too: take stops right after the wrong byte and
            // leaves the rest.
            EXPECT_EQ(read.used, c.refused_at);
            EXPECT_EQ(read.header.lines, 1u);
        }
    }
}

}  // namespace
}  // namespace plyswap::ply
