// The header of a PLY file taken from a stream of bytes, as the command line
// reads it: lines that end in LF or CR LF as they come, or in a lone CR
// throughout when the first line does; the format line found after any
// lines before it, naming any of the three encodings; then the element and
// property lines read into the declared layout, and the counts of the fixed
// columns, by the same rules as the window tool. What the checker reports
// about the header (lines many readers reject, comments) is noted on the
// way. Memory stays bounded whatever the header holds.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ply/header_line.h"
#include "ply/layout_reader.h"

namespace plyswap::ply {

enum class Encoding : std::uint8_t { ascii, binary_big_endian, binary_little_endian };
enum class LineEnding : std::uint8_t { lf, crlf, cr };

// The word the format line names an encoding with.
std::string_view encoding_word(Encoding encoding);

enum class HeaderVerdict : std::uint8_t {
    reading,               // the header goes on
    accepted,              // "end_header" reached after a format line
    empty_input,           // no byte at all
    not_ply,               // the first line is not "ply"
    no_end_header,         // the input ended inside the header
    no_format_line,        // "end_header" came before any format line
    unknown_format,        // the format line names no encoding
    layout_before_format,  // an element or property line before the format line
    unreadable_count,      // a count that gives a numeric error (a prefix form too long)
    line_too_long,         // a line longer than a stream's header lines may be
};

// A header line that many readers reject, though it changes nothing here.
struct HeaderNote {
    enum class Kind : std::uint8_t {
        before_format,       // a comment or other line before the format line
        empty_line,          // a line with nothing on it
        unknown_keyword,     // a line of no keyword the format knows
        duplicate_element,   // a second element of one name
        duplicate_property,  // a second property of one name in one element
        control_byte,        // a byte below 0x20 other than a tab, or 0x7f
        uncommon_count,      // an element count not of plain decimal digits, or past 2^53
    };
    Kind kind;
    std::uint64_t line = 0;  // 1-based
    // What the line holds that the note is of, as a message shows it: the
    // control byte escaped, or the count as written.
    std::string detail;
};

// A comment or obj_info text longer than is kept of it: which of them (its
// index in the list), and how many bytes the whole text had.
struct CutText {
    std::size_t index = 0;
    std::uint64_t length = 0;
};

// Why a header with this verdict is refused, in the words a conversion and
// a check both use.
std::string_view refusal_reason(HeaderVerdict verdict);

struct ReadHeader {
    HeaderVerdict verdict = HeaderVerdict::reading;
    Encoding encoding = Encoding::binary_big_endian;
    // The format line's third word as written (its first bytes); empty when
    // the line has none.
    std::string version;
    std::uint64_t format_line = 0;  // its line number
    // Where the format line's encoding word lies: 0-based offsets in the
    // input, its first byte and one past its last.
    std::uint64_t encoding_word_begin = 0;
    std::uint64_t encoding_word_end = 0;
    // Bytes of the whole header, the end_header line's ending included:
    // where the body begins.
    std::uint64_t length = 0;
    // end_header was the input's last bytes, with no line end after it:
    // the header is whole all the same, and an output written from it is
    // given the line end (`ending`) it lacks.
    bool end_header_unterminated = false;
    std::uint64_t lines = 0;  // lines taken so far, or of the whole header
    // How the end_header line ends (the records of a text body end so; with
    // no line end after it, how the line before it ends), and whether the
    // header's lines end in more than one way.
    LineEnding ending = LineEnding::lf;
    bool mixed_endings = false;
    // The counts in the element lines' fixed columns, as the fixed records
    // read them (0 when missing), and the layout the lines declare.
    double vertex_count = 0;
    std::int64_t face_count = 0;
    LayoutReader layout;
    // The words after "comment" and "obj_info", the first of them, each
    // from its line's first bytes; those cut there, and how many more lines
    // there were than are kept.
    std::vector<std::string> comments;
    std::vector<std::string> obj_info;
    std::vector<CutText> comments_cut;
    std::vector<CutText> obj_info_cut;
    std::uint64_t more_comments = 0;
    std::uint64_t more_obj_info = 0;
    // Lines many readers reject: the first of them, and how many in all.
    std::vector<HeaderNote> notes;
    std::uint64_t note_count = 0;
};

class HeaderReader {
public:
    // Kept of the comments and notes: enough for any real header.
    static constexpr std::size_t kept_comments = 1000;
    static constexpr std::size_t kept_comment_bytes = 1024;
    static constexpr std::size_t kept_notes = 100;
    // The longest header line taken from a stream that may never end (a
    // pipe, a device): far longer than any real header line.
    static constexpr std::uint64_t stream_line_bytes = std::uint64_t{1} << 20;

    // `longest_line` bounds every line's bytes, its line end not counted;
    // 0 for no bound (a file, which ends).
    explicit HeaderReader(std::uint64_t longest_line = 0) : longest_line_(longest_line) {}

    // Takes the input's next bytes; returns how many belong to the header
    // (all of them, unless it ended among them).
    std::size_t take(std::span<const std::uint8_t> bytes);
    // The input has no more bytes: a last line of end_header, with no line
    // end after it, ends the header.
    void take_end_of_input();
    bool done() const { return header_.verdict != HeaderVerdict::reading; }

    const ReadHeader& header() const { return header_; }
    ReadHeader& header() { return header_; }

private:
    void take_line_byte(std::uint8_t byte, std::uint64_t at);
    void end_line(LineEnding ending, std::uint64_t next);
    void finish_line(std::uint64_t next);
    void take_format_line();
    void take_line_before_format();
    void take_layout_line();
    void note(HeaderNote::Kind kind, std::string detail = {});
    void keep_comment(std::vector<std::string>& into, std::vector<CutText>& cut,
                      std::uint64_t& more, std::size_t keyword_length);
    // Whether the first line, with `byte` next, can still read as "ply".
    bool first_line_goes_on(std::uint8_t byte);
    void note_count();

    // Counts a header line's numbers give a numeric error through.
    struct FirstError final : runtime::ErrorReporter {
        std::int32_t code = 0;
        void raise_error(std::int32_t error) override {
            if (code == 0) {
                code = error;
            }
        }
    };

    std::uint64_t longest_line_;
    ReadHeader header_;
    HeaderLine line_;
    FirstError errors_;
    std::uint64_t offset_ = 0;  // input bytes taken
    bool any_byte_ = false;
    bool pending_cr_ = false;
    bool cr_lines_ = false;      // lines end in a lone CR
    bool ending_known_ = false;  // the first line has ended
    std::uint64_t line_number_ = 1;
    bool format_found_ = false;
    // The current line's raw first bytes, its length, the blanks before its
    // text and its first control byte; where its second word lies, and
    // whether its third is plain decimal digits and the number they make
    // (stopped past 2^53).
    std::string raw_;
    std::uint64_t line_bytes_ = 0;
    std::uint64_t leading_blanks_ = 0;
    int control_byte_ = -1;
    std::size_t first_line_letters_ = 0;  // of "ply", on the first line
    std::size_t word_ = 0;                // words begun on the line
    bool in_word_ = false;
    std::uint64_t second_word_begin_ = 0;
    std::uint64_t second_word_end_ = 0;
    bool third_word_digits_ = true;
    std::uint64_t third_word_value_ = 0;
    bool ending_seen_[3] = {false, false, false};
    // Names seen, for duplicates: elements, and the current element's properties.
    std::unordered_set<std::string> element_names_;
    std::unordered_set<std::string> property_names_;
};

}  // namespace plyswap::ply
