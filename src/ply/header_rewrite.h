// The header written for a reshaped, merged or repaired output, from the
// input's header line by line: the lines of dropped elements and properties
// left out, a renamed name replaced in its line, a cast's type words
// replaced in the family of words the line used, an element's count
// replaced by its new number, the format line naming the output's
// encoding; every other line, and every other byte of a changed line, as it
// was, with its own line end. With `plain`, the header most readers take:
// the classic type words, LF line ends, the lines before the format line
// after it, no empty lines, and obj_info lines and lines of no known keyword
// as comments. Lines are taken as they come, in any pieces; a line of any
// length costs a bounded buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ply/header_reader.h"
#include "ply/reshape_plan.h"

namespace plyswap::ply {

struct HeaderEdits {
    // One plan for each element and property of the input, as declared.
    const std::vector<ElementPlan>* elements = nullptr;
    const std::vector<FieldPlan>* fields = nullptr;
    const RecordLayout* input = nullptr;
    // A new count for an element, by its place in the input; none keeps it.
    std::vector<std::optional<std::int64_t>> counts;
    // The encoding the format line names.
    std::optional<Encoding> encoding;
    bool plain = false;
    // Lines added after a property's line (by its place among the input's
    // properties), without their line ends.
    std::vector<std::pair<std::size_t, std::string>> after_property;
};

// The parts of a header, for a header written in more than one pass (a
// plain header puts the lines before the format line after it).
enum class HeaderPart : std::uint8_t { all, first_and_format, before_format, after_format };

class HeaderRewriter {
public:
    // Bytes of a line held to find the words it changes; past them a line
    // goes on as it is.
    static constexpr std::size_t held_line_bytes = std::size_t{64} << 10;

    using Emit = std::function<void(std::string_view)>;

    HeaderRewriter(const HeaderEdits& edits, HeaderPart part, Emit emit);

    // The header's bytes, in order and in any pieces; returns false once a
    // line could not be rewritten (see problem()).
    bool take(std::string_view bytes);
    // The header's end: its last line, if it has no line end, taken.
    bool finish();
    // Why a line could not be rewritten: a word to change lying past the
    // bytes held of its line.
    const std::string& problem() const { return problem_; }

private:
    enum class Kind : std::uint8_t { first, format, before_format, element, property, other };

    void line_byte(char byte);
    void end_line(std::string_view ending);
    void decide();  // what becomes of the line held, once it is whole or long
    bool in_part(Kind kind) const;
    std::string rewritten(std::string_view line) const;
    std::string_view ending_for(std::string_view ending) const;

    const HeaderEdits& edits_;
    HeaderPart part_;
    Emit emit_;
    std::string line_;       // the line's first bytes
    bool passing_ = false;   // the line is past its held bytes: the rest goes on as it is
    bool dropping_ = false;  // ... or is left out
    bool first_line_ = true;
    bool cr_lines_ = false;
    bool ending_known_ = false;
    bool pending_cr_ = false;
    bool format_seen_ = false;
    std::int64_t element_ = -1;  // the input element of the lines now
    std::int64_t field_ = -1;    // the input property of the last property line
    Kind kind_ = Kind::first;
    bool decided_ = false;
    bool emitted_line_ = false;  // something of this line was written
    std::string problem_;
};

}  // namespace plyswap::ply
