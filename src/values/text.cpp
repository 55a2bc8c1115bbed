// Text operations. Every operation copies its result into a new string and
// treats bytes as plain values: NUL and bytes above 127 are ordinary bytes.
#include "values/text.h"

#include <algorithm>

namespace plyswap::values {

void ByteCell::assign(std::string_view source) {
    // A fixed-length text pads a short source with blanks and cuts a long one.
    byte_ = source.empty() ? std::uint8_t{0x20} : static_cast<std::uint8_t>(source.front());
}

TextString concat(std::string_view a, std::string_view b) {
    TextString result;
    result.reserve(a.size() + b.size());
    result.append(a);
    result.append(b);
    return result;
}

TextString substring(std::string_view text, std::int32_t start, std::int32_t length) {
    // Worked in 64 bits so that extreme arguments cannot overflow.
    std::int64_t first = start;
    std::int64_t count = length;
    if (first <= 0) {
        count += first - 1;
        first = 1;
    }
    const auto size = static_cast<std::int64_t>(text.size());
    if (count <= 0 || first > size) {
        return {};
    }
    count = std::min(count, size - first + 1);
    return TextString(
        text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count)));
}

TextString trim_left(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? TextString{} : TextString(text.substr(first));
}

TextString trim_right(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? TextString{} : TextString(text.substr(0, last + 1));
}

TruthValue text_equal(std::string_view a, std::string_view b) {
    return a == b ? truth_true : truth_false;
}

TruthValue text_not_equal(std::string_view a, std::string_view b) {
    return a != b ? truth_true : truth_false;
}

std::int32_t char_code(std::string_view text, runtime::ErrorReporter& errors) {
    if (text.empty()) {
        errors.raise_error(5);
        return 0;
    }
    return static_cast<unsigned char>(text.front());
}

TextString char_from_code(std::int32_t code, runtime::ErrorReporter& errors) {
    if (code < 0 || code > 255) {
        errors.raise_error(5);
        return {};
    }
    return TextString(1, static_cast<char>(code));
}

}  // namespace plyswap::values
