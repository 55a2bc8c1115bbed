#include "cli/summary.h"

#include <cstdio>

#include "cli/shown_name.h"

namespace plyswap::cli {

namespace {

std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

std::string encoding_name(conversion::Encoding encoding) {
    switch (encoding) {
        case conversion::Encoding::ascii:
            return "ASCII";
        case conversion::Encoding::binary_big_endian:
            return "big-endian";
        case conversion::Encoding::binary_little_endian:
            break;
    }
    return "little-endian";
}

std::string conversion_summary(const std::string& name, conversion::Encoding from,
                               conversion::Encoding to, const conversion::RecordLayout& layout,
                               std::uint64_t bytes, std::uint64_t tail_bytes) {
    // Elements whose records hold values, as "35,947 vertex", written as
    // they are counted: a header may declare many.
    const auto counted = [](const conversion::ElementLayout& element) {
        return element.property_count > 0 && element.records > 0;
    };
    std::size_t counts = 0;
    std::size_t names = 0;
    for (const conversion::ElementLayout& element : layout.elements) {
        if (counted(element)) {
            ++counts;
            names += element.name_size;
        }
    }
    std::string line = name + ": " + encoding_name(from) + " to " + encoding_name(to) + ", ";
    // Room for every element at once: a header may declare very many.
    line.reserve(line.size() + names + counts * 8 + 64);
    if (counts == 0) {
        line += "no";
    }
    std::size_t i = 0;
    for (const conversion::ElementLayout& element : layout.elements) {
        if (!counted(element)) {
            continue;
        }
        line += with_thousands(static_cast<std::uint64_t>(element.records)) + " " +
                escaped(layout.name_of(element)) +
                (i + 2 < counts    ? ", "
                 : i + 2 == counts ? " and "
                                   : "");
        ++i;
    }
    line += " records, " + megabytes(bytes);
    if (tail_bytes > 0) {
        line += ", " + with_thousands(tail_bytes) + (tail_bytes == 1 ? " byte" : " bytes") +
                " after the last record kept";
    }
    return line;
}

std::string unchanged_summary(const std::string& name, conversion::Encoding encoding,
                              bool in_place) {
    return name + ": already " + encoding_name(encoding) +
           (in_place ? ", left as it is" : ", copied unchanged");
}

}  // namespace plyswap::cli
