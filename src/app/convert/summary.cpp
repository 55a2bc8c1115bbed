/*
 * Builds the closing line for one file as plain text: either what was converted and how much, or
 * why the file did not change. The conversion line is put together from the byte order, the
 * layout's record counts and the byte total, with the number helpers here setting the format.
 * Nothing is printed; callers get strings.
 */
#include "app/convert/summary.h"

#include <cstdio>
#include <vector>

namespace plyswap::app::convert {

namespace {

const char* order_name(conversion::ByteOrder order) {
    return order == conversion::ByteOrder::big ? "big-endian" : "little-endian";
}

// Decimal megabytes, so 1,500,000 bytes give "1.5 MB" and anything under 50,000 gives "0.0 MB".
std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

std::string with_thousands(std::uint64_t number) {
    std::string digits = std::to_string(number);
    // Runs from the right, so a comma put in never shifts the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. The index is signed because up to three digits start it
    // at zero or below, which ends the loop at once.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

std::string conversion_summary(const std::string& name, conversion::ByteOrder from,
                               const conversion::RecordLayout& layout, std::uint64_t bytes) {
    const conversion::ByteOrder to = from == conversion::ByteOrder::big
                                         ? conversion::ByteOrder::little
                                         : conversion::ByteOrder::big;
    // Elements whose records hold bytes, as "35,947 vertex".
    std::vector<std::string> counts;
    for (const conversion::ElementLayout& element : layout.elements) {
        if (element.property_count > 0 && element.records > 0) {
            counts.push_back(with_thousands(static_cast<std::uint64_t>(element.records)) + " " +
                             std::string(conversion::element_name(element)));
        }
    }
    std::string records;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        records += counts[i];
        // Written as i + 2 because size() - 2 would wrap around for a single entry. Three entries
        // read "a, b and c".
        if (i + 2 < counts.size()) {
            records += ", ";
        } else if (i + 2 == counts.size()) {
            records += " and ";
        }
    }
    if (counts.empty()) {
        records = "no";
    }
    return name + ": " + order_name(from) + " to " + order_name(to) + ", " + records +
           " records, " + megabytes(bytes);
}

std::string unchanged_summary(const std::string& name, conversion::ByteOrder order, bool in_place) {
    return name + ": already " + order_name(order) +
           (in_place ? ", left as it is" : ", copied unchanged");
}

}  // namespace plyswap::app::convert
