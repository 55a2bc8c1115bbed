#include "app/convert/summary.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace plyswap::app::convert {

namespace {

const char* order_name(conversion::ByteOrder order) {
    return order == conversion::ByteOrder::big ? "big-endian" : "little-endian";
}

std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

std::string with_thousands(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped.push_back(',');
        }
        grouped.push_back(digits[i]);
    }
    return grouped;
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
    std::ostringstream line;
    line << name << ": " << order_name(from) << " to " << order_name(to) << ", ";
    if (counts.empty()) {
        line << "no";
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        line << counts[i] << (i + 2 < counts.size() ? ", " : i + 2 == counts.size() ? " and " : "");
    }
    line << " records, " << megabytes(bytes);
    return line.str();
}

std::string unchanged_summary(const std::string& name, conversion::ByteOrder order, bool in_place) {
    return name + ": already " + order_name(order) +
           (in_place ? ", left as it is" : ", copied unchanged");
}

}  // namespace plyswap::app::convert
