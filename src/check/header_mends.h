// A header's text changed line by line, as a repair changes it: the type
// word of some property lines, a property line added after another, the
// number of an element line. Every other byte of the header stays as it
// was, each line with its own line end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plyswap::check {

class HeaderText {
public:
    explicit HeaderText(std::string_view text);

    // In the `element`-th element (counted from 0), the type word of each
    // scalar property named in `names` becomes `word`.
    void set_types(std::size_t element, const std::vector<std::string>& names,
                   std::string_view word);
    // A line `text` (given the line end of the line before it) after the
    // line of the property `after` of the `element`-th element.
    void add_after(std::size_t element, std::string_view after, std::string_view text);
    // The number of the `element`-th element line.
    void set_count(std::size_t element, std::uint64_t count);
    // The last line given a line end when it has none.
    void end_last_line(std::string_view line_end);

    std::string text() const;

private:
    struct Line {
        std::string body;
        std::string end;
    };
    // The line of the `element`-th element, or of one of its properties.
    std::size_t element_line(std::size_t element) const;
    std::vector<Line> lines_;
};

// The words of a header line, split at spaces and tabs.
std::vector<std::string_view> words_of(std::string_view line);

}  // namespace plyswap::check
