/*
 * Streams a header through with chosen words replaced and chosen lines left out, holding only the
 * start of a line in memory. Bytes are split at line ends and gathered in line_; at the line's
 * end, or once the held limit is reached, decide classifies the line, chooses whether it is
 * written and has rewritten build its text. The line then passes on or is dropped until end_line
 * resets the per-line state. Format, element and property positions carry over between lines, so
 * one object serves one pass over one header, fed in order from its first byte and closed with
 * finish.
 */
#include "ply/header_rewrite.h"

#include <array>
#include <map>

namespace plyswap::ply {

namespace {

constexpr char line_feed = '\n';
constexpr char carriage_return = '\r';

// The words of a line, as the header's rules split it: at spaces.
struct Word {
    // Offsets into the line, `end` one past the word's last byte.
    std::size_t begin;
    std::size_t end;
};

// Stops after `most` words, so a long line is not scanned past what the caller needs. Only spaces
// separate words: a tab stays part of its word.
std::vector<Word> words_of(std::string_view line, std::size_t most) {
    std::vector<Word> words;
    std::size_t at = 0;
    while (words.size() < most) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string_view::npos) {
            break;
        }
        // The last word has no space after it, and find's npos is brought down to the line's
        // length.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back({at, end});
        at = end;
    }
    return words;
}

// A missing word reads as an empty view, which equals no keyword or type word, so callers compare
// without checking the count first.
std::string_view word(std::string_view line, const std::vector<Word>& words, std::size_t index) {
    return index < words.size()
               ? line.substr(words[index].begin, words[index].end - words[index].begin)
               : std::string_view();
}

// The word of the sized family for a type ("int32"), and whether a word is
// of that family.
std::string_view sized_name(ValueType type) {
    // Indexed by the enumerator's value, so the order here has to follow ValueType's.
    constexpr std::array<std::string_view, 8> names = {"int8",  "uint8",  "int16",   "uint16",
                                                       "int32", "uint32", "float32", "float64"};
    return names[static_cast<std::size_t>(type)];
}

bool is_sized_word(std::string_view word) {
    for (std::size_t t = 0; t < 8; ++t) {
        if (sized_name(static_cast<ValueType>(t)) == word) {
            return true;
        }
    }
    return false;
}

// The word a type is written with in a line that said `original`.
std::string word_for(ValueType type, std::string_view original, bool plain) {
    // Keeps the line's own family: "float32" cast to float64 becomes "float64", while a word
    // outside the sized family gets type_name's word. Plain output uses type_name's word in either
    // case.
    return std::string(!plain && is_sized_word(original) ? sized_name(type) : type_name(type));
}

}  // namespace

// The edits are held by reference, and the plans inside them by pointer, so both must outlive the
// rewriter.
HeaderRewriter::HeaderRewriter(const HeaderEdits& edits, HeaderPart part, Emit emit)
    : edits_(edits), part_(part), emit_(std::move(emit)) {}

bool HeaderRewriter::take(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size() && problem_.empty(); ++i) {
        const char byte = bytes[i];
        // A CR is settled only by the byte after it, which may come in the next call; hence the
        // member flag. After a lone CR, the byte in hand still goes through the tests below as a
        // byte of its own.
        if (pending_cr_) {
            pending_cr_ = false;
            if (byte == line_feed) {
                end_line("\r\n");
                continue;
            }
            if (!ending_known_) {
                // The first line ends in a lone CR: so do all the others.
                cr_lines_ = true;
                end_line("\r");
            } else {
                line_byte(carriage_return);  // a CR inside an LF line
            }
        }
        if (byte == carriage_return && !cr_lines_) {
            pending_cr_ = true;
            continue;
        }
        if (byte == carriage_return || (byte == line_feed && !cr_lines_)) {
            end_line(byte == line_feed ? "\n" : "\r");
            continue;
        }
        if (passing_ || dropping_) {
            // The rest of a long line goes on, or is left out, in one piece.
            std::size_t end = bytes.find_first_of("\r\n", i);
            end = end == std::string_view::npos ? bytes.size() : end;
            if (passing_) {
                emit_(bytes.substr(i, end - i));
            }
            i = end - 1;
            continue;
        }
        line_byte(byte);
    }
    return problem_.empty();
}

// Also reached for a CR found inside a line that is already passing or being dropped, so both
// states are handled here as well.
void HeaderRewriter::line_byte(char byte) {
    if (passing_) {
        emit_(std::string_view(&byte, 1));
        return;
    }
    if (dropping_) {
        return;
    }
    line_.push_back(byte);
    if (line_.size() >= held_line_bytes) {
        decide();
    }
}

bool HeaderRewriter::finish() {
    if (pending_cr_ && !ending_known_) {
        pending_cr_ = false;
        end_line("\r");
    } else if (pending_cr_) {
        pending_cr_ = false;
        line_.push_back(carriage_return);
    }
    // An empty ending marks a last line without a line end, and none is written for it.
    if (!line_.empty() || passing_ || dropping_) {
        end_line("");
    }
    return problem_.empty();
}

void HeaderRewriter::end_line(std::string_view ending) {
    ending_known_ = ending_known_ || !ending.empty();
    // A long line was decided when its buffer filled; deciding it again would count its element or
    // property twice.
    if (!decided_) {
        decide();
    }
    if (passing_ || dropping_) {
        if (passing_ && emitted_line_) {
            emit_(ending_for(ending));
        }
    }
    // Lines added after a property's line.
    if (kind_ == Kind::property && emitted_line_ && field_ >= 0) {
        // Done after the property's own line end, so the added text stands on lines of its own. A
        // property left out takes its added lines with it, and several for one property come in
        // list order.
        for (const auto& [after, text] : edits_.after_property) {
            if (after == static_cast<std::size_t>(field_)) {
                emit_(text);
                emit_(ending_for(ending));
            }
        }
    }
    line_.clear();
    passing_ = false;
    dropping_ = false;
    decided_ = false;
    emitted_line_ = false;
    first_line_ = false;
}

std::string_view HeaderRewriter::ending_for(std::string_view ending) const {
    return edits_.plain && !ending.empty() ? std::string_view("\n") : ending;
}

// The three partial values split the lines without overlap, so three passes over the same header,
// each with its own rewriter, write a line in one pass at most.
bool HeaderRewriter::in_part(Kind kind) const {
    switch (part_) {
        case HeaderPart::all:
            return true;
        case HeaderPart::first_and_format:
            return kind == Kind::first || kind == Kind::format;
        case HeaderPart::before_format:
            return kind == Kind::before_format;
        case HeaderPart::after_format:
            break;
    }
    return kind != Kind::first && kind != Kind::format && kind != Kind::before_format;
}

void HeaderRewriter::decide() {
    decided_ = true;
    const std::vector<Word> words = words_of(line_, 2);
    const std::string_view keyword = word(line_, words, 0);
    if (first_line_) {
        kind_ = Kind::first;
    } else if (!format_seen_) {
        kind_ = keyword == "format" ? Kind::format : Kind::before_format;
        // Only the first format line counts as one; a later one falls under Kind::other.
        format_seen_ = kind_ == Kind::format;
    } else if (keyword == "element") {
        kind_ = Kind::element;
        // Counted even when this pass or the plan leaves the line out, so the index matches the
        // input's declared order in every part. The property index likewise runs across the whole
        // header, not restarting at an element.
        ++element_;
    } else if (keyword == "property") {
        kind_ = Kind::property;
        ++field_;
    } else {
        kind_ = Kind::other;
    }
    // Whether the line is written at all, and as what.
    bool written = in_part(kind_);
    // The plan is indexed without a bounds check: it needs an entry for each element line, as the
    // fields plan does for each property line.
    if (written && kind_ == Kind::element && edits_.elements) {
        written = (*edits_.elements)[static_cast<std::size_t>(element_)].kept;
    }
    if (written && kind_ == Kind::property && edits_.fields) {
        written = (*edits_.fields)[static_cast<std::size_t>(field_)].kept;
    }
    const bool empty = words.empty();
    if (written && edits_.plain && empty && kind_ != Kind::first) {
        written = false;  // no empty lines
    }
    if (!written) {
        // With emitted_line_ still false, end_line leaves out the line's ending too.
        dropping_ = true;
        line_.clear();
        return;
    }
    // A line cut short in the buffer must hold whole every word to change.
    const bool whole = line_.size() < held_line_bytes;
    std::string out = rewritten(line_);
    if (!whole && !problem_.empty()) {
        return;
    }
    emit_(out);
    emitted_line_ = true;
    line_.clear();
    // Set for a whole line too, where nothing but its ending remains to be written.
    passing_ = true;
}

std::string HeaderRewriter::rewritten(std::string_view line) const {
    const bool whole = line.size() < held_line_bytes;
    // Five words reach the furthest one that can change, the name in "property list uchar int
    // name".
    const std::vector<Word> words = words_of(line, 5);
    // Words to replace, by their place in the line.
    std::map<std::size_t, std::string> changes;
    const auto as_comment = [&]() { return "comment " + std::string(line.substr(words[0].begin)); };
    switch (kind_) {
        case Kind::first:
            if (edits_.plain) {
                return "ply";
            }
            break;
        case Kind::format:
            if (edits_.encoding) {
                changes[1] = std::string(encoding_word(*edits_.encoding));
            }
            break;
        case Kind::before_format:
        case Kind::other: {
            const std::string_view keyword = word(line, words, 0);
            const bool known = keyword == "comment" || keyword == "end_header" ||
                               keyword == "element" || keyword == "property" || keyword == "format";
            if (edits_.plain && !known && !words.empty()) {
                return as_comment();
            }
            break;
        }
        case Kind::element: {
            const auto e = static_cast<std::size_t>(element_);
            if (edits_.elements && (*edits_.elements)[e].new_name) {
                changes[1] = *(*edits_.elements)[e].new_name;
            }
            // Unlike the plans, counts may be shorter than the element list; elements past its end
            // keep their count.
            if (e < edits_.counts.size() && edits_.counts[e]) {
                changes[2] = std::to_string(*edits_.counts[e]);
            }
            break;
        }
        case Kind::property: {
            if (!edits_.fields || !edits_.input) {
                break;
            }
            const auto f = static_cast<std::size_t>(field_);
            const FieldPlan& planned = (*edits_.fields)[f];
            const FieldLayout& field = edits_.input->fields[f];
            const bool list = word(line, words, 1) == "list";
            // A list line has its count type at 2, its value type at 3 and its name at 4; a scalar
            // line has its type at 1 and its name at 2.
            const std::size_t type_at = list ? 3 : 1;
            if (planned.type_cast || edits_.plain) {
                const std::string now =
                    word_for(planned.type, word(line, words, type_at), edits_.plain);
                // An unchanged word is not entered, so a line with no real change is returned byte
                // for byte.
                if (now != word(line, words, type_at)) {
                    changes[type_at] = now;
                }
            }
            if (list && (planned.count_cast || edits_.plain)) {
                const std::string now =
                    word_for(planned.count_type, word(line, words, 2), edits_.plain);
                if (now != word(line, words, 2)) {
                    changes[2] = now;
                }
            }
            if (planned.new_name) {
                changes[list ? 4 : 2] = *planned.new_name;
            }
            (void)field;
            break;
        }
    }
    if (changes.empty()) {
        return std::string(line);
    }
    std::string out;
    std::size_t at = 0;
    // The map yields places in ascending order, so one sweep copies the gaps between changed words
    // as they were. For "element vertex 8" with place 2 set to "5", bytes 0 to 14 are copied, "5"
    // is added, and copying resumes at 16.
    for (const auto& [index, text] : changes) {
        // A word at the held bytes' end may go on past them.
        if (index >= words.size() || (!whole && words[index].end >= line.size())) {
            const_cast<HeaderRewriter*>(this)->problem_ =
                "a header line to be rewritten is longer than " + std::to_string(held_line_bytes) +
                " bytes before the words that change";
            return std::string(line);
        }
        out.append(line.substr(at, words[index].begin - at));
        out.append(text);
        at = words[index].end;
    }
    out.append(line.substr(at));
    return out;
}

}  // namespace plyswap::ply
