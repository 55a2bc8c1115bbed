/*
 * Builds PLY files in memory from a description of their elements, properties and raw values.
 * make_element and fill_records generate the values, declared_header writes the text,
 * declared_body the records, and encode_declared joins the two. Byte order matters only when bytes
 * are written, so one PlyFile can be encoded both ways from the same values. The caller's counter
 * `next` runs through the generating functions, so numbering goes on from one element to the next.
 */
#include "support/declared_ply.h"

#include <stdexcept>

namespace plyswap::testing {

namespace {

void append(Bytes& out, std::uint64_t value, std::size_t size, ByteOrder order) {
    for (std::size_t i = 0; i < size; ++i) {
        // For 0x0102 in two bytes, big shifts by 8 then 0 and writes 01 02; the other order shifts
        // by 0 then 8 and writes 02 01.
        const std::size_t shift = 8 * (order == ByteOrder::big ? size - 1 - i : i);
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Value number n: byte k is (8n + k) * 37 + 11, modulo 256. Bytes of one
// value are 37 apart, so all of them differ, and so do neighbouring values.
std::uint64_t distinct_value(std::uint64_t n, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < size; ++k) {
        // Value 0 in two bytes gets 11 (0x0b) and 48 (0x30), so it is 0x300b. The pattern comes
        // round after 32 values, since 32 * 8 is 256: values n and n + 32 are equal at the same
        // size.
        const auto byte = static_cast<std::uint8_t>((n * 8 + k) * 37 + 11);
        value |= std::uint64_t{byte} << (8 * k);
    }
    return value;
}

}  // namespace

std::size_t type_bytes(const std::string& type) {
    if (type == "char" || type == "uchar" || type == "int8" || type == "uint8") {
        return 1;
    }
    if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") {
        return 2;
    }
    if (type == "int" || type == "uint" || type == "int32" || type == "uint32" || type == "float" ||
        type == "float32") {
        return 4;
    }
    if (type == "double" || type == "float64") {
        return 8;
    }
    // Not an error here: append writes no bytes at all for size 0.
    return 0;
}

std::string declared_header(const PlyFile& file, ByteOrder order) {
    std::string header = "ply\n" + format_line(order) + "\n";
    for (const auto& line : file.preamble) {
        header += line + "\n";
    }
    for (const auto& element : file.elements) {
        // The count is copied as text and not compared with the records, so a header can declare
        // more or fewer than the body holds.
        header += "element " + element.name + " " + element.count + "\n";
        for (const auto& property : element.properties) {
            header += property.count_type.empty()
                          ? "property " + property.type + " " + property.name + "\n"
                          : "property list " + property.count_type + " " + property.type + " " +
                                property.name + "\n";
        }
    }
    return header + "end_header\n";
}

Bytes declared_body(const PlyFile& file, ByteOrder order) {
    Bytes out;
    for (const auto& element : file.elements) {
        for (const auto& record : element.records) {
            // Values are matched to properties by position, so a missing or extra one would leave
            // the record out of step with the header.
            if (record.size() != element.properties.size()) {
                throw std::logic_error("a record needs one value per property");
            }
            for (std::size_t p = 0; p < record.size(); ++p) {
                const PlyProperty& property = element.properties[p];
                const PlyValue& value = record[p];
                if (property.count_type.empty()) {
                    append(out, value.at(0), type_bytes(property.type), order);
                    continue;
                }
                // The count comes from the value's first number, not from the items that follow,
                // so a test can write a list whose count is wrong. It is cut to the count type's
                // size: 300 as a uchar becomes 44.
                append(out, value.at(0), type_bytes(property.count_type), order);
                for (std::size_t i = 1; i < value.size(); ++i) {
                    append(out, value[i], type_bytes(property.type), order);
                }
            }
        }
    }
    return out;
}

Bytes encode_declared(const PlyFile& file, ByteOrder order) {
    return concat_bytes(bytes_of(declared_header(file, order)), declared_body(file, order));
}

PlyValue list_of(const std::vector<std::uint64_t>& items) {
    // Braces make a vector of one number, the count; parentheses would make that many zeros.
    PlyValue value{items.size()};
    value.insert(value.end(), items.begin(), items.end());
    return value;
}

void fill_records(PlyElement& element, std::size_t records,
                  const std::vector<std::size_t>& list_lengths, std::uint64_t& next) {
    // Counts lists over all records and list properties of this call, so the lengths go on in turn
    // from one record to the next.
    std::size_t lists = 0;
    for (std::size_t r = 0; r < records; ++r) {
        PlyRecord record;
        for (const auto& property : element.properties) {
            const std::size_t size = type_bytes(property.type);
            if (property.count_type.empty()) {
                record.push_back({distinct_value(next++, size)});
                continue;
            }
            // With lengths {1, 2, 3} and two list properties, record 0 gets lists of 1 and 2
            // items, record 1 lists of 3 and 1. Without lengths, each list has 3 items. A length
            // uses up no number of `next`; each item does.
            const std::size_t length =
                list_lengths.empty() ? 3 : list_lengths[lists++ % list_lengths.size()];
            std::vector<std::uint64_t> items;
            for (std::size_t i = 0; i < length; ++i) {
                items.push_back(distinct_value(next++, size));
            }
            record.push_back(list_of(items));
        }
        element.records.push_back(record);
    }
}

PlyElement make_element(const std::string& name, const std::vector<PlyProperty>& properties,
                        std::size_t records, const std::vector<std::size_t>& list_lengths,
                        std::uint64_t& next) {
    PlyElement element{name, std::to_string(records), properties, {}};
    fill_records(element, records, list_lengths, next);
    return element;
}

// Each point takes ten numbers from `next` and 24 + 12 + 3 + 4 = 43 bytes in the body.
PlyFile point_cloud_file(std::size_t points, std::uint64_t& next) {
    PlyFile file;
    file.elements.push_back(make_element("vertex",
                                         {{"double", "x"},
                                          {"double", "y"},
                                          {"double", "z"},
                                          {"float", "nx"},
                                          {"float", "ny"},
                                          {"float", "nz"},
                                          {"uchar", "red"},
                                          {"uchar", "green"},
                                          {"uchar", "blue"},
                                          {"int", "label"}},
                                         points, {}, next));
    return file;
}

}  // namespace plyswap::testing
