/*
 * Turns an element's layout into the steps its binary records are followed by, and sums the least
 * bytes such a record takes. If nothing is inspected or figured, the layout's property entries are
 * copied one to one; otherwise the fields are walked and alike neighbours merged.
 */
#include "check/record_steps.h"

namespace plyswap::check {

std::vector<RecordStep> record_steps(const ply::RecordLayout& layout, std::size_t element,
                                     const Inspections& inspections, bool figured) {
    const ply::ElementLayout& declared = layout.elements[element];
    std::vector<RecordStep> steps;
    if (!inspections.any_in(element) && !figured) {
        // These steps carry sizes only: `type` is a filler and `field` stays 0.
        for (const ply::PropertyLayout& property : layout.properties_of(declared)) {
            steps.push_back({property.is_list, property.size, property.count_size,
                             property.count_signed, property.repeat, ply::ValueType::uint8,
                             Inspection::none});
        }
        return steps;
    }
    const auto fields = layout.fields_of(declared);
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const ply::FieldLayout& field = fields[f];
        const Inspection inspection = inspections.of(element, f);
        // Scalars of one type looked at alike in a row are one step.
        if (!steps.empty() && !field.is_list && !steps.back().is_list &&
            steps.back().type == field.value_type && steps.back().inspection == inspection) {
            // Float x, y, z, nx give a coordinate step with `repeat` 3, then a new step for nx,
            // whose inspection differs.
            ++steps.back().repeat;
            continue;
        }
        RecordStep step;
        // `f` counts within the element; adding `first_field` makes it a place in the whole
        // layout.
        step.field = static_cast<std::uint32_t>(declared.first_field + f);
        step.is_list = field.is_list;
        step.size = ply::value_size(field.value_type);
        step.type = field.value_type;
        step.inspection = inspection;
        step.figured = figured;
        if (field.is_list) {
            step.count_size = ply::value_size(field.count_type);
            step.count_signed = ply::is_signed_integer(field.count_type);
            step.count_type = field.count_type;
        }
        steps.push_back(step);
    }
    return steps;
}

std::uint64_t least_record_bytes(const std::vector<RecordStep>& steps, bool& has_list) {
    std::uint64_t bytes = 0;
    for (const RecordStep& step : steps) {
        // Three floats and a list with a one-byte count give 12 + 1 = 13. The product is taken in
        // 64 bits so a large `repeat` cannot overflow.
        bytes += step.is_list ? step.count_size : std::uint64_t{step.size} * step.repeat;
        // The flag is only ever raised, so the caller must set it to false beforehand.
        has_list = has_list || step.is_list;
    }
    return bytes;
}

}  // namespace plyswap::check
