/*
 * Turns header lines into elements with property sizes, then walks the input by that list to
 * produce the bytes the declared path should write. A bad line does not stop the parsing; it sets
 * a flag in the layout, which later becomes a refusal row or rules out the fixed path. The walk
 * ignores those flags, so refused layouts must be ruled out before it. One read position runs
 * through the elements in declared order, and a value the input cannot hold whole ends the walk.
 */
#include "support/declared_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "ply/messages.h"

namespace plyswap::fuzz {

namespace {

// Only integer types may count a list, and signedness matters only for such a count, so the
// floating types leave it false.
struct TypeName {
    std::string_view word;
    unsigned size;
    bool integer;
    bool is_signed;
};

constexpr std::array<TypeName, 16> type_names{{
    {"char", 1, true, true},
    {"int8", 1, true, true},
    {"uchar", 1, true, false},
    {"uint8", 1, true, false},
    {"short", 2, true, true},
    {"int16", 2, true, true},
    {"ushort", 2, true, false},
    {"uint16", 2, true, false},
    {"int", 4, true, true},
    {"int32", 4, true, true},
    {"uint", 4, true, false},
    {"uint32", 4, true, false},
    {"float", 4, false, false},
    {"float32", 4, false, false},
    {"double", 8, false, false},
    {"float64", 8, false, false},
}};

// Matches the exact spelling, case included. The result points into the constant table and stays
// valid; an unknown word gives null.
const TypeName* type_named(std::string_view word) {
    for (const TypeName& type : type_names) {
        if (type.word == word) {
            return &type;
        }
    }
    return nullptr;
}

// Only spaces separate words, so a tab stays inside its word, and runs of spaces give no empty
// words. The views point into the text, which must outlive them.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    for (;;) {
        at = text.find_first_not_of(' ', at);
        if (at == std::string_view::npos) {
            return words;
        }
        const std::size_t end = std::min(text.find(' ', at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end;
    }
}

constexpr double count_limit = 9007199254740992.0;  // 2^53

// The element is added even when its line is short or its count is refused, so that the property
// lines after it attach to it and not to the element before.
void take_element(const std::vector<std::string_view>& words, DeclaredLayout& layout) {
    DeclaredElement element;
    if (words.size() >= 2) {
        element.name = words[1] == "vertex" ? ElementName::vertex
                       : words[1] == "face" ? ElementName::face
                                            : ElementName::other;
    }
    if (words.size() < 3) {
        layout.element_line_not_supported = true;
    } else {
        bool overlong = false;
        const long double value = read_count_text(words[2], overlong);
        layout.overlong_counts += overlong ? 1 : 0;
        // Vertex counts are judged as doubles and rounded down, so 2.7 gives 2 records; a count
        // below 1 keeps the default.
        if (element.name == ElementName::vertex) {
            const double count = held_vertex_count(value);
            if (!std::isfinite(count) || std::fabs(count) > count_limit) {
                layout.vertex_count_too_large = true;
            } else if (count >= 1) {
                element.records = static_cast<std::int64_t>(std::floor(count));
            }
        } else {
            // Elements other than vertex and face follow the face rule too, and differ only in the
            // flag they set. The limit is tested on the integer, where 2^53 + 1 stays distinct
            // from 2^53.
            const std::int64_t count = rounded_face_count(value);
            const bool too_large =
                count > std::int64_t{1} << 53 || count < -(std::int64_t{1} << 53);
            if (too_large) {
                (element.name == ElementName::face ? layout.face_count_too_large
                                                   : layout.element_count_too_large) = true;
            } else if (count > 0) {
                element.records = count;
            }
        }
    }
    layout.elements.push_back(element);
}

void take_property(const std::vector<std::string_view>& words, DeclaredLayout& layout) {
    layout.has_property_line = true;
    if (layout.elements.empty()) {
        // Leaving malformed_in_element unset matters: the layout can still match the fixed
        // records, and that path does not look at this flag.
        layout.property_not_supported = true;  // and not part of any element
        return;
    }
    DeclaredProperty property;
    bool readable = false;
    if (words.size() >= 2 && words[1] == "list") {
        // A list needs five words, as in "property list uchar int indices", which gives a 1-byte
        // unsigned count and 4-byte items. Further words are ignored.
        const TypeName* count = words.size() >= 5 ? type_named(words[2]) : nullptr;
        const TypeName* item = words.size() >= 5 ? type_named(words[3]) : nullptr;
        readable = count != nullptr && item != nullptr && count->integer;
        if (readable) {
            property = {true, item->size, count->size, count->is_signed};
        }
    } else {
        const TypeName* type = words.size() >= 3 ? type_named(words[1]) : nullptr;
        readable = type != nullptr;
        if (readable) {
            property.size = type->size;
        }
    }
    if (!readable) {
        layout.property_not_supported = true;
        // Rules out the fixed path, so the unreadable property is sure to be refused on the
        // declared one.
        layout.malformed_in_element = true;
        return;
    }
    layout.elements.back().properties.push_back(property);
}

bool is_scalar(const DeclaredProperty& property, unsigned size) {
    return !property.is_list && property.size == size;
}

// Reads the input from `at` on, writing what the declared layout moves.
class DeclaredWalk {
public:
    DeclaredWalk(std::span<const std::uint8_t> input, std::size_t from, bool big_endian)
        : input_(input), big_endian_(big_endian) {
        result_.read_end = from;
    }

    void element(const DeclaredElement& element) {
        // Such records take no input, so nothing would stop the loop before a count of up to 2^53
        // had run out.
        if (element.properties.empty()) {
            return;
        }
        // The stop flag outlasts the element: after an early end, later elements read nothing.
        for (std::int64_t record = 0; record < element.records && !stopped_; ++record) {
            for (const DeclaredProperty& property : element.properties) {
                if (!property_values(property)) {
                    return;
                }
            }
        }
    }

    DeclaredRecords take() { return std::move(result_); }

private:
    // False means the input ran out. A list's count goes through value() like its items, so it is
    // written out reversed too.
    bool property_values(const DeclaredProperty& property) {
        if (!property.is_list) {
            return value(property.size) != nullptr;
        }
        const std::uint8_t* count_bytes = value(property.count_size);
        if (count_bytes == nullptr) {
            return false;
        }
        std::uint64_t count = 0;
        for (unsigned i = 0; i < property.count_size; ++i) {
            // Most significant byte first.
            const unsigned at = big_endian_ ? i : property.count_size - 1 - i;
            // Bytes 01 02 give 258 in big-endian input and 513 in little-endian. Counts have at
            // most 4 bytes, so the sum cannot overflow.
            count = count * 256 + count_bytes[at];
        }
        // The sign is the top bit of the most significant byte. A char count of FF is -1, not 255:
        // its byte is still written, but no items follow.
        const bool negative =
            property.count_signed && count_bytes[big_endian_ ? 0 : property.count_size - 1] >= 0x80;
        if (negative) {
            result_.negative_count = true;
            count = 0;
        }
        result_.last_count = count;
        // Each item takes at least one byte, so even a huge count ends with the input.
        for (std::uint64_t item = 0; item < count; ++item) {
            if (value(property.size) == nullptr) {
                return false;
            }
        }
        return true;
    }

    // Moves one value of `size` bytes; its input bytes, or null (and the
    // walk stopped) when the input does not hold it whole.
    const std::uint8_t* value(unsigned size) {
        const std::size_t at = result_.read_end;
        // The position is compared first so that the subtraction cannot wrap. With 3 bytes left, a
        // 4-byte value writes nothing, yet the 3 bytes count as read.
        if (input_.size() < at || input_.size() - at < size) {
            result_.input_ended = true;
            result_.read_end = input_.size();
            stopped_ = true;
            return nullptr;
        }
        // Bytes are written last to first whatever the input's byte order: 01 02 03 04 becomes 04
        // 03 02 01, and a single byte stays as it is.
        for (unsigned k = size; k > 0; --k) {
            result_.records.push_back(input_[at + k - 1]);
        }
        result_.read_end = at + size;
        return input_.data() + at;
    }

    std::span<const std::uint8_t> input_;
    bool big_endian_;
    bool stopped_ = false;
    DeclaredRecords result_;
};

}  // namespace

// A property belongs to the latest element line, so the lines must come in header order. Lines
// starting with another word are skipped.
DeclaredLayout read_declared_layout(const std::vector<std::string>& lines) {
    DeclaredLayout layout;
    for (const std::string& line : lines) {
        const std::vector<std::string_view> words = words_of(line);
        if (words.empty()) {
            continue;
        }
        if (words[0] == "element") {
            take_element(words, layout);
        } else if (words[0] == "property") {
            take_property(words, layout);
        }
    }
    return layout;
}

std::vector<std::string_view> declared_refusal_rows(const DeclaredLayout& layout) {
    namespace messages = ply::messages;
    std::vector<std::string_view> rows;
    // Rows follow this table, not the order of the header lines, and each appears once however
    // many lines set its flag.
    const std::pair<bool, std::string_view> refusals[] = {
        {layout.vertex_count_too_large, messages::vertex_count_too_large},
        {layout.face_count_too_large, messages::face_count_too_large},
        {layout.element_count_too_large, messages::element_count_too_large},
        {layout.element_line_not_supported, messages::element_line_not_supported},
        {layout.property_not_supported, messages::property_not_supported},
    };
    for (const auto& [refused, row] : refusals) {
        if (refused) {
            rows.push_back(row);
        }
    }
    return rows;
}

// Compares names, order and sizes only: four 4-byte scalars and three single bytes for the vertex,
// then a list with a 1-byte count and 4-byte items. An int where a float is usual still matches.
// Missing elements do not count against the layout, so one without any element matches too.
bool follows_fixed_records(const DeclaredLayout& layout) {
    if (layout.malformed_in_element || layout.elements.size() > 2) {
        return false;
    }
    if (!layout.elements.empty()) {
        const DeclaredElement& vertex = layout.elements[0];
        const auto& p = vertex.properties;
        if (vertex.name != ElementName::vertex || p.size() != 7) {
            return false;
        }
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (!is_scalar(p[i], i < 4 ? 4 : 1)) {
                return false;
            }
        }
    }
    if (layout.elements.size() == 2) {
        const DeclaredElement& face = layout.elements[1];
        if (face.name != ElementName::face || face.properties.size() != 1) {
            return false;
        }
        const DeclaredProperty& list = face.properties[0];
        if (!list.is_list || list.count_size != 1 || list.size != 4) {
            return false;
        }
    }
    return true;
}

DeclaredRecords model_declared_records(std::span<const std::uint8_t> input, std::size_t from,
                                       const DeclaredLayout& layout, bool big_endian) {
    DeclaredWalk walk(input, from, big_endian);
    for (const DeclaredElement& element : layout.elements) {
        walk.element(element);
    }
    return walk.take();
}

}  // namespace plyswap::fuzz
