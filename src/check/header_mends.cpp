/*
 * Splits a header into lines that carry their own line ends, changes words inside a line, and
 * joins the pieces again. The constructor fills `lines_`; the property edits find their element's
 * line and work down from it until the next `element` or `end_header`. Since `text()` only joins
 * bodies and ends, a header without edits comes back byte for byte.
 */
#include "check/header_mends.h"

namespace plyswap::check {

// The words are views into `line`, not copies: they last only as long as its storage, and their
// `data()` gives a word's column.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
            ++end;
        }
        // Blanks at the end of a line leave nothing between `at` and `end`, so no empty word is
        // added.
        if (end > at) {
            words.push_back(line.substr(at, end - at));
        }
        at = end;
    }
    return words;
}

HeaderText::HeaderText(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
            ++end;
        }
        Line line{std::string(text.substr(at, end - at)), {}};
        if (end < text.size()) {
            // CR followed by LF is one line end, and either alone is one too: "a\r\nb\rc" gives
            // ends of two bytes, one byte and none.
            const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
            line.end = std::string(text.substr(end, crlf ? 2 : 1));
            end += crlf ? 2 : 1;
        }
        lines_.push_back(std::move(line));
        at = end;
    }
}

std::size_t HeaderText::element_line(std::size_t element) const {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto words = words_of(lines_[i].body);
        // `seen` goes up only on element lines, because the tests before it fail first on others.
        if (!words.empty() && words[0] == "element" && seen++ == element) {
            return i;
        }
    }
    // With no such element the result is one past the last line, so loops starting after it do
    // nothing.
    return lines_.size();
}

void HeaderText::set_types(std::size_t element, const std::vector<std::string>& names,
                           std::string_view word) {
    for (std::size_t i = element_line(element) + 1; i < lines_.size(); ++i) {
        const auto words = words_of(lines_[i].body);
        if (!words.empty() && (words[0] == "element" || words[0] == "end_header")) {
            return;
        }
        // A list property has five words, so the test for three leaves lists alone.
        if (words.size() != 3 || words[0] != "property") {
            continue;
        }
        for (const std::string& name : names) {
            if (words[2] == name) {
                // Only the type word changes; the spaces around it stay.
                const auto type_at =
                    static_cast<std::size_t>(words[1].data() - lines_[i].body.data());
                lines_[i].body.replace(type_at, words[1].size(), word);
                // The replacement can move the body's storage, so `words` must not be read again.
                break;
            }
        }
    }
}

void HeaderText::add_after(std::size_t element, std::string_view after, std::string_view text) {
    for (std::size_t i = element_line(element) + 1; i < lines_.size(); ++i) {
        const auto words = words_of(lines_[i].body);
        if (!words.empty() && (words[0] == "element" || words[0] == "end_header")) {
            return;
        }
        if (words.size() >= 3 && words[0] == "property" && words.back() == after) {
            lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          Line{std::string(text), lines_[i].end});
            return;
        }
    }
}

void HeaderText::set_count(std::size_t element, std::uint64_t count) {
    const std::size_t i = element_line(element);
    if (i == lines_.size()) {
        return;
    }
    const auto words = words_of(lines_[i].body);
    if (words.size() < 3) {
        return;
    }
    // In "element vertex 8" the number starts at column 15; only that word is replaced, even by a
    // longer one.
    const auto count_at = static_cast<std::size_t>(words[2].data() - lines_[i].body.data());
    lines_[i].body.replace(count_at, words[2].size(), std::to_string(count));
}

void HeaderText::end_last_line(std::string_view line_end) {
    if (!lines_.empty() && lines_.back().end.empty()) {
        lines_.back().end = std::string(line_end);
    }
}

std::string HeaderText::text() const {
    std::string text;
    for (const Line& line : lines_) {
        text += line.body;
        text += line.end;
    }
    return text;
}

}  // namespace plyswap::check
