/*
 * Turns a value fault found in text input into one line for the user: first where it was, then
 * what was wrong. The quote is cut and escaped by one function, and the other adds the place, the
 * mark of a cut and the wording for the kind of fault.
 */
#include "codec/value_fault.h"

#include "codec/number_text.h"
#include "values/shown_bytes.h"

namespace plyswap::codec {

// Cut before escaping, so the limit counts bytes of the input and no escape is split; the result
// may be longer than `quoted_bytes`.
std::string shown_value(std::string_view text) {
    return values::escaped_bytes(text.substr(0, quoted_bytes));
}

std::string describe(const ValueFault& fault) {
    std::string where = "line " + std::to_string(fault.line) + ", element " +
                        values::escaped_bytes(fault.element) + ", record " +
                        std::to_string(fault.record);
    // An empty property means the fault belongs to the record as a whole, and then no item is
    // given either.
    if (!fault.property.empty()) {
        where += ", property " + values::escaped_bytes(fault.property);
        if (fault.in_list) {
            where += ", item " + std::to_string(fault.item);
        }
    }
    // A value longer than its quote shows the cut, and how long it was.
    std::string quoted = "\"" + fault.text + "\"";
    // `length` is compared, not the quote's own size, which escaping may have grown. A too_long
    // fault is left out because its message adds its own dots. Past `longest_counted` only a lower
    // bound is told.
    if (fault.length > quoted_bytes && fault.kind != ValueFault::Kind::too_long) {
        quoted += fault.length > longest_counted
                      ? "... (more than " + std::to_string(longest_counted) + " characters)"
                      : "... (" + std::to_string(fault.length) + " characters)";
    }
    const std::string type(ply::type_name(fault.type));
    switch (fault.kind) {
        case ValueFault::Kind::not_a_number:
            return where + ": " + quoted + " is not " +
                   (ply::is_integer(fault.type) ? "an integer (" + type + ")"
                                                : "a number (" + type + ")");
        case ValueFault::Kind::out_of_range:
            return where + ": " + quoted + " is out of range for " + type +
                   (ply::is_integer(fault.type)
                        ? " (" + std::string(integer_range(fault.type)) + ")"
                        : std::string());
        case ValueFault::Kind::too_long:
            return where + ": " + quoted + "... is longer than any value";
        case ValueFault::Kind::missing_value:
            return where + ": the line ends before this value";
        case ValueFault::Kind::extra_value:
            return where + ": the line holds more values than the record (" + quoted + " more)";
        case ValueFault::Kind::blank_line:
            return where + ": a blank line where the record was due";
    }
    // Reached only by a kind outside the enumerators above; the place alone is still told.
    return where;
}

}  // namespace plyswap::codec
