/*
 * Builds the one-line texts shown for a converted, reshaped or unchanged file; the functions
 * return strings and print nothing. The conversion text goes over the layout's elements twice:
 * once to count those worth naming and size the string, once to write their record counts,
 * allowing for an input that was cut. The reshape text opens with a comma, so it can be appended
 * to the conversion text.
 */
#include "cli/summary.h"

#include <cstdio>

#include "cli/shown_name.h"

namespace plyswap::cli {

namespace {

// A size in the unit that shows it best: "920 bytes", "12.3 KB", "1.2 MB".
std::string size_text(std::uint64_t bytes) {
    // Below 1000 the count is exact; from there the units are powers of 1000, not 1024, so 12,345
    // bytes become 12.345 and print as "12.3 KB".
    if (bytes < 1000) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    const char* unit = " KB";
    double value = static_cast<double>(bytes) / 1e3;
    if (bytes >= 1'000'000'000) {
        unit = " GB";
        value = static_cast<double>(bytes) / 1e9;
    } else if (bytes >= 1'000'000) {
        unit = " MB";
        value = static_cast<double>(bytes) / 1e6;
    }
    char text[32];
    // The largest 64-bit size gives "18446744073.7 GB", well inside the buffer.
    std::snprintf(text, sizeof text, "%.1f%s", value, unit);
    return text;
}

}  // namespace

std::string encoding_name(ply::Encoding encoding) {
    switch (encoding) {
        case ply::Encoding::ascii:
            return "ASCII";
        case ply::Encoding::binary_big_endian:
            return "big-endian";
        // Leaves the switch so that the return after it ends the function on every path.
        case ply::Encoding::binary_little_endian:
            break;
    }
    return "little-endian";
}

std::string conversion_summary(const std::string& name, ply::Encoding from, ply::Encoding to,
                               const ply::RecordLayout& layout, std::uint64_t bytes,
                               std::uint64_t tail_bytes,
                               const std::optional<stream::WalkCut>& cut) {
    // Elements whose records hold values, as "35,947 vertex", written as
    // they are counted: a header may declare many.
    const auto counted = [](const ply::ElementLayout& element) {
        return element.property_count > 0 && element.records > 0;
    };
    std::size_t counts = 0;
    std::size_t names = 0;
    for (const ply::ElementLayout& element : layout.elements) {
        if (counted(element)) {
            ++counts;
            names += element.name_size;
        }
    }
    std::string line = name + ": " + encoding_name(from) + " to " + encoding_name(to) + ", ";
    // Room for every element at once: a header may declare very many.
    line.reserve(line.size() + names + counts * 8 + 64);
    // Joined with the text added after the loop, this reads "no records, ".
    if (counts == 0) {
        line += "no";
    }
    std::size_t i = 0;
    for (const ply::ElementLayout& element : layout.elements) {
        if (!counted(element)) {
            continue;
        }
        // Where the input ended, the records held whole, of those declared.
        const auto index = static_cast<std::size_t>(&element - layout.elements.data());
        // The index counts skipped elements too, as it is matched against the cut's own. With a
        // cut in element 1 after 10 whole records of 20, element 0 shows its full count, element 1
        // "10 of 20" and later ones "0 of" theirs.
        if (cut && index >= cut->element) {
            line += with_thousands(static_cast<std::uint64_t>(
                        index == cut->element ? cut->whole_records : 0)) +
                    " of ";
        }
        // The separator depends on how many named elements remain: with three, `i` 0 gives ", ", 1
        // gives " and " and 2 gives nothing.
        line += with_thousands(static_cast<std::uint64_t>(element.records)) + " " +
                escaped(layout.name_of(element)) +
                (i + 2 < counts    ? ", "
                 : i + 2 == counts ? " and "
                                   : "");
        ++i;
    }
    line += " records, " + size_text(bytes);
    if (tail_bytes > 0) {
        line += ", " + with_thousands(tail_bytes) + (tail_bytes == 1 ? " byte" : " bytes") +
                " after the last record kept";
    }
    return line;
}

std::string reshape_summary(const stream::StreamReport& report) {
    std::string text;
    const auto count = [&](std::uint64_t n, const char* one, const char* many) {
        if (n > 0) {
            text += ", " + with_thousands(n) + " " + (n == 1 ? one : many);
        }
    };
    count(report.dropped_elements, "element dropped", "elements dropped");
    count(report.dropped_properties, "property dropped", "properties dropped");
    count(report.renamed, "name changed", "names changed");
    count(report.cast_properties, "property cast", "properties cast");
    count(report.rounded, "value rounded to float", "values rounded to float");
    return text;
}

std::string unchanged_summary(const std::string& name, ply::Encoding encoding, bool in_place) {
    return name + ": already " + encoding_name(encoding) +
           (in_place ? ", left as it is" : ", copied unchanged");
}

}  // namespace plyswap::cli
