/*
 * Works out the binary form of a text body in one forward pass. For each record, model_text_body
 * takes one of the lines cut by split_lines, splits it into words, has read_word turn each into
 * bits or a fault, and has append lay the bits out in byte order. Lines and words are views into
 * the body, and offsets come from subtracting their pointers, so the body must stay in place
 * throughout the call.
 */
#include "support/text_model.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace plyswap::fuzz {

namespace {

// A word of 256 characters is still read; one of 257 is too_long whatever its characters, since
// the length is checked before the grammar.
constexpr std::size_t longest_word = 256;

struct Line {
    std::string_view text;
    bool ended = false;  // by a line end, not by the text's end
};

// Lines end in LF, CR LF or a lone CR; after a header of lone CRs, at
// every CR and every LF.
std::vector<Line> split_lines(std::string_view body, bool cr_lines) {
    // "a\r\nb" gives "a" and an unended "b"; with cr_lines it gives "a", "" and "b", as the LF
    // then ends a line of its own.
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\n' && body[i] != '\r') {
            continue;
        }
        lines.push_back({body.substr(start, i - start), true});
        if (!cr_lines && body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    // Text that stops right after a line end adds no empty last line, and an empty body gives no
    // lines at all.
    if (start < body.size()) {
        lines.push_back({body.substr(start), false});
    }
    return lines;
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        // Trailing blanks leave i at start, and without this test they would add an empty word.
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// Empty text counts as blank. CR and LF count too, because callers pass stretches that span
// several lines.
bool is_blank(std::string_view text) {
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return false;
        }
    }
    return true;
}

// Moves i past a run of digits and tells whether there was at least one; callers go on from the
// new i.
bool digits(std::string_view text, std::size_t& i) {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    return i > start;
}

// Only `text` is lowered, so `word` must be given in lower case.
bool same_letters(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) {
            return false;
        }
    }
    return true;
}

// sign? ( digits ( '.' digits? )? | '.' digits ) ( [eE] sign? digits )?
// | sign? ( inf | infinity | nan | nan '(' [A-Za-z0-9_]* ')' ), in any case.
bool real_grammar(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    const std::string_view rest = text.substr(i);
    if (same_letters(rest, "inf") || same_letters(rest, "infinity") || same_letters(rest, "nan")) {
        return true;
    }
    // Five characters are the least, so that the bracket pair is complete: "nan()" passes with
    // nothing between.
    if (rest.size() >= 5 && same_letters(rest.substr(0, 4), "nan(") && rest.back() == ')') {
        for (const char c : rest.substr(4, rest.size() - 5)) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
                return false;
            }
        }
        return true;
    }
    const bool whole = digits(text, i);
    bool fraction = false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        fraction = digits(text, i);
    }
    // "5." and ".5" pass, each with digits on one side; "." alone has none and is refused.
    if (!whole && !fraction) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (!digits(text, i)) {
            return false;
        }
    }
    // Anything left over refuses the word: "0x10" stops at the x, though strtod itself would read
    // it as hexadecimal.
    return i == text.size();
}

struct Range {
    long long lowest;
    long long highest;
};

// The default serves u32; read_word returns for the real types before it asks for a range.
Range range(ModelType type) {
    switch (type) {
        case ModelType::i8:
            return {-128, 127};
        case ModelType::u8:
            return {0, 255};
        case ModelType::i16:
            return {-32768, 32767};
        case ModelType::u16:
            return {0, 65535};
        case ModelType::i32:
            return {-2147483648LL, 2147483647LL};
        default:
            return {0, 4294967295LL};
    }
}

unsigned size_of(ModelType type) {
    switch (type) {
        case ModelType::i8:
        case ModelType::u8:
            return 1;
        case ModelType::i16:
        case ModelType::u16:
            return 2;
        case ModelType::f64:
            return 8;
        default:
            return 4;
    }
}

struct Read {
    ModelFault fault = ModelFault::none;
    std::uint64_t bits = 0;  // the value's bits in its size
    long long integer = 0;
};

// Checks length, then grammar, then range, so the first of these to fail names the fault.
// `integer` is set only for integer types, which is what a list count needs.
Read read_word(std::string_view word, ModelType type) {
    Read read;
    if (word.size() > longest_word) {
        read.fault = ModelFault::too_long;
        return read;
    }
    // The C readers need a terminating null, which a view into the body lacks.
    const std::string text(word);
    if (type == ModelType::f32 || type == ModelType::f64) {
        if (!real_grammar(word)) {
            read.fault = ModelFault::not_a_number;
            return read;
        }
        // strtof and strtod set errno on a range error but never clear it, so an old ERANGE would
        // otherwise count against this word.
        errno = 0;
        if (type == ModelType::f32) {
            float value = std::strtof(text.c_str(), nullptr);
            // Both tests are needed: ERANGE may also mark a value too small, such as 1e-50, which
            // is kept, and the word "inf" is infinite without ERANGE. 1e39 meets both as a float.
            if (errno == ERANGE && std::isinf(value)) {
                read.fault = ModelFault::out_of_range;
                return read;
            }
            // Every NaN becomes the quiet one with its sign kept, so "nan(7)" gives the same bits
            // as "nan".
            if (std::isnan(value)) {
                value = std::copysign(std::numeric_limits<float>::quiet_NaN(), value);
            }
            std::uint32_t bits;
            std::memcpy(&bits, &value, 4);
            read.bits = bits;
        } else {
            double value = std::strtod(text.c_str(), nullptr);
            if (errno == ERANGE && std::isinf(value)) {
                read.fault = ModelFault::out_of_range;
                return read;
            }
            if (std::isnan(value)) {
                value = std::copysign(std::numeric_limits<double>::quiet_NaN(), value);
            }
            std::memcpy(&read.bits, &value, 8);
        }
        return read;
    }
    // sign? digits, read with saturation, then held to the type's range.
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    const std::size_t first_digit = i;
    if (!digits(word, i) || i != word.size()) {
        read.fault = ModelFault::not_a_number;
        return read;
    }
    long long magnitude = 0;
    for (std::size_t k = first_digit; k < word.size(); ++k) {
        // The cap of 2^40 lies beyond every range's limits, so a capped value is still out of
        // range, while the next step of times ten plus a digit cannot overflow.
        magnitude = std::min(magnitude * 10 + (word[k] - '0'), 1LL << 40);
    }
    const long long value = negative ? -magnitude : magnitude;
    const Range limits = range(type);
    if (value < limits.lowest || value > limits.highest) {
        read.fault = ModelFault::out_of_range;
        return read;
    }
    read.integer = value;
    // A negative value is sign-extended to 64 bits and append keeps the low bytes: -2 as i16 is
    // written from FFFE.
    read.bits = static_cast<std::uint64_t>(value);
    return read;
}

void append(std::vector<std::uint8_t>& out, std::uint64_t bits, unsigned size, bool big_endian) {
    for (unsigned k = 0; k < size; ++k) {
        // With size 2 and bits 0x0102, big-endian shifts by 8 then 0 and writes 01 02;
        // little-endian shifts by 0 then 8 and writes 02 01.
        const unsigned shift = 8 * (big_endian ? size - 1 - k : k);
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

}  // namespace

TextOutcome model_text_body(const std::vector<ModelElement>& elements, std::string_view body,
                            std::uint64_t header_lines, bool cr_lines, bool big_endian,
                            std::size_t hold_back) {
    TextOutcome outcome;
    const std::vector<Line> lines = split_lines(body, cr_lines);
    std::size_t next_line = 0;
    std::size_t consumed = 0;  // body bytes of the lines taken
    const auto line_bytes = [&](std::size_t index) {
        // The line and its ending, as they lie in the body.
        std::size_t end = static_cast<std::size_t>(lines[index].text.data() - body.data()) +
                          lines[index].text.size();
        if (lines[index].ended) {
            end +=
                (!cr_lines && body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n')
                    ? 2
                    : 1;
        }
        return end;
    };
    const auto fail = [&](ModelFault fault, std::size_t line, std::size_t element,
                          std::int64_t record, int field, bool in_list, std::uint64_t item) {
        outcome.fault = fault;
        outcome.line = header_lines + 1 + line;
        outcome.element = element;
        outcome.record = record;
        outcome.field = field;
        outcome.in_list = in_list;
        outcome.item = item;
        return outcome;
    };
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const ModelElement& element = elements[e];
        // An element without fields takes no lines, whatever its record count.
        if (element.fields.empty()) {
            continue;
        }
        for (std::int64_t record = 0; record < element.records; ++record) {
            if (next_line == lines.size()) {
                outcome.input_ended_early = true;
                return outcome;
            }
            const std::size_t at = next_line;
            const Line& line = lines[at];
            std::vector<std::string_view> words = words_of(line.text);
            if (words.empty()) {
                // Blank: the text has ended if only blank lines follow.
                if (is_blank(
                        body.substr(static_cast<std::size_t>(line.text.data() - body.data())))) {
                    outcome.input_ended_early = true;
                    return outcome;
                }
                if (line.ended) {
                    return fail(ModelFault::blank_line, at, e, record, -1, false, 0);
                }
            }
            std::size_t word = 0;
            // Kept apart from the outcome until the line is read in full, so a fault or an early
            // end leaves no part of a record behind.
            std::vector<std::uint8_t> bytes;
            for (std::size_t f = 0; f < element.fields.size(); ++f) {
                const ModelField& field = element.fields[f];
                const ModelType first_type = field.is_list ? field.count : field.type;
                std::uint64_t items = 0;
                // Pass 0 reads the scalar or the list's count, pass k the item k - 1. For "3 7 8
                // 9", pass 0 sets items to 3 and passes 1 to 3 read 7, 8 and 9; a count of 0 ends
                // after pass 0.
                for (std::uint64_t k = 0; k == 0 || k <= items; ++k) {
                    const bool item = k > 0;
                    if (item && k > items) {
                        break;
                    }
                    // Running out of words is a fault only if the line was ended: "3 7 8\n" lacks
                    // item 2, while the same text without its LF is an early end. This also stops
                    // a huge count once the words are used up.
                    if (word == words.size()) {
                        if (!line.ended) {
                            outcome.input_ended_early = true;  // the text ends inside the record
                            return outcome;
                        }
                        return fail(ModelFault::missing_value, at, e, record, static_cast<int>(f),
                                    item, item ? k - 1 : 0);
                    }
                    const ModelType type = item ? field.type : first_type;
                    const Read read = read_word(words[word++], type);
                    if (read.fault != ModelFault::none) {
                        return fail(read.fault, at, e, record, static_cast<int>(f), item,
                                    item ? k - 1 : 0);
                    }
                    append(bytes, read.bits, size_of(type), big_endian);
                    if (!item && field.is_list) {
                        outcome.negative_count = outcome.negative_count || read.integer < 0;
                        // A negative count is written out as read and noted in the outcome, but
                        // takes no items.
                        items = read.integer > 0 ? static_cast<std::uint64_t>(read.integer) : 0;
                    }
                    if (!field.is_list) {
                        break;
                    }
                }
            }
            if (word < words.size()) {
                return fail(ModelFault::extra_value, at, e, record, -1, false, 0);
            }
            outcome.records.insert(outcome.records.end(), bytes.begin(), bytes.end());
            // Both move on only after a whole record, so `consumed` is where the tail begins.
            next_line = at + 1;
            consumed = line_bytes(at);
        }
    }
    const std::string_view rest = body.substr(consumed);
    // Blank text is dropped only if it fits in hold_back: with 4096, that many LFs vanish, but
    // 4097 are all kept. Text with anything else in it is kept whole, leading blanks included.
    if (!(is_blank(rest) && rest.size() <= hold_back)) {
        outcome.tail.assign(rest.begin(), rest.end());
    }
    return outcome;
}

}  // namespace plyswap::fuzz
