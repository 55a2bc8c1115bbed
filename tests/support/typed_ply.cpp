/*
 * Turns tables of doubles into PLY bytes in three steps: the header, the records, and the two
 * joined. Header and body are made in separate passes over the same element list, so nothing
 * forces the declared counts and the records written to agree, and a test can make them differ.
 * Each value goes through one lambda that chooses text or binary by the encoding, and the
 * property's type word then decides how the number is written.
 */
#include "support/typed_ply.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace plyswap::testing {

namespace {

bool is_real(const std::string& type) {
    return type == "float" || type == "float32" || type == "double" || type == "float64";
}

// Widths 1, 2 and 8 are matched by name; every other word, int, uint and float among them, gives
// 4.
std::size_t size_of(const std::string& type) {
    if (type == "char" || type == "uchar" || type == "int8" || type == "uint8") {
        return 1;
    }
    if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") {
        return 2;
    }
    if (type == "double" || type == "float64") {
        return 8;
    }
    return 4;
}

// NaN and the infinities are handled before the type is looked at, since converting them to long
// long for an integer type would be undefined.
std::string text_of(double value, const std::string& type) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char text[64];
    // Seventeen significant digits bring any finite double back exactly: 0.1 is written as
    // 0.10000000000000001. A float property gets the digits of the unrounded double too.
    if (is_real(type)) {
        std::snprintf(text, sizeof text, "%.17g", value);
    } else {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    }
    return text;
}

void put_binary(Bytes& out, double value, const std::string& type, bool big) {
    const std::size_t size = size_of(type);
    std::uint64_t bits = 0;
    // A float is narrowed first, so that its own 32 bits are taken: 1.0 gives 3F800000, which is
    // not half of the double's pattern.
    if (type == "float" || type == "float32") {
        bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    } else if (size == 8) {
        bits = std::bit_cast<std::uint64_t>(value);
    } else {
        // The step through a signed integer is needed for negative values, as converting a
        // negative double straight to unsigned is undefined. A short of -2 ends in FF FE; a value
        // too wide keeps its low bytes only, so 300 as uchar is written as 44.
        bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    }
    for (std::size_t i = 0; i < size; ++i) {
        // For four bytes the shifts run 24, 16, 8, 0 in big order and 0, 8, 16, 24 in little
        // order.
        const std::size_t shift = 8 * (big ? size - 1 - i : i);
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

const char* format_word(ply::Encoding encoding) {
    switch (encoding) {
        case ply::Encoding::ascii:
            return "ascii";
        case ply::Encoding::binary_big_endian:
            return "binary_big_endian";
        case ply::Encoding::binary_little_endian:
            break;
    }
    return "binary_little_endian";
}

}  // namespace

std::string typed_header(const std::vector<TypedElement>& elements, ply::Encoding encoding) {
    // A comment on line 3, as most writers put one: the fixed records read
    // their counts from line 4 on.
    std::string header =
        "ply\nformat " + std::string(format_word(encoding)) + " 1.0\ncomment made by the tests\n";
    for (const TypedElement& element : elements) {
        // A declared count of 0 or more wins over the number of records, so the header can promise
        // more or fewer than the body holds.
        const long count =
            element.declared >= 0 ? element.declared : static_cast<long>(element.records.size());
        header += "element " + element.name + " " + std::to_string(count) + "\n";
        for (const TypedProperty& property : element.properties) {
            header += property.count_type.empty()
                          ? "property " + property.type + " " + property.name + "\n"
                          : "property list " + property.count_type + " " + property.type + " " +
                                property.name + "\n";
        }
    }
    return header + "end_header\n";
}

Bytes typed_body(const std::vector<TypedElement>& elements, ply::Encoding encoding) {
    Bytes out;
    const bool text = encoding == ply::Encoding::ascii;
    const bool big = encoding == ply::Encoding::binary_big_endian;
    for (const TypedElement& element : elements) {
        for (const std::vector<double>& record : element.records) {
            std::string line;
            std::size_t at = 0;
            // `line` and `at` start afresh for each record; an empty `line` marks the first value,
            // which takes no space before it.
            const auto put = [&](double value, const std::string& type) {
                if (text) {
                    line += (line.empty() ? "" : " ") + text_of(value, type);
                } else {
                    put_binary(out, value, type, big);
                }
            };
            for (const TypedProperty& property : element.properties) {
                if (at >= record.size()) {
                    break;  // a record cut short on purpose
                }
                if (property.count_type.empty()) {
                    put(record[at++], property.type);
                    continue;
                }
                const double count = record[at++];
                put(count, property.count_type);
                // Stops at the count or at the record's end, whichever comes first: a count of 3
                // followed by two values writes the 3 and both values.
                for (long k = 0; k < static_cast<long>(count) && at < record.size(); ++k) {
                    put(record[at++], property.type);
                }
            }
            // An element without properties gives no line in text, just as it gives no bytes in
            // binary.
            if (text && !element.properties.empty()) {
                const Bytes bytes = bytes_of(line + "\n");
                out.insert(out.end(), bytes.begin(), bytes.end());
            }
        }
    }
    return out;
}

Bytes typed_ply(const std::vector<TypedElement>& elements, ply::Encoding encoding) {
    Bytes out = bytes_of(typed_header(elements, encoding));
    const Bytes body = typed_body(elements, encoding);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace plyswap::testing
