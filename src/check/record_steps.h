// A record of a binary body as the checker follows it: runs of scalars and
// lists, each with what is inspected of it. Where an element has values to
// inspect or to figure, a run holds properties of one type looked at alike,
// each list is a step of its own, and each step knows its first property;
// otherwise runs of scalars of one size stay together.
#pragma once

#include <cstdint>
#include <vector>

#include "check/inspections.h"
#include "ply/record_layout.h"

namespace plyswap::check {

struct RecordStep {
    bool is_list = false;
    std::uint8_t size = 0;  // a scalar's or an item's bytes
    std::uint8_t count_size = 0;
    bool count_signed = false;
    std::uint32_t repeat = 1;
    ply::ValueType type = ply::ValueType::uint8;  // a scalar's or an item's type, when inspected
    Inspection inspection = Inspection::none;
    // With figures, and a list's count type.
    bool figured = false;
    ply::ValueType count_type = ply::ValueType::uint8;
    std::uint32_t field = 0;  // the first property's place in the layout's fields
};

// `figured`: the element's values are figured, each property its own step.
std::vector<RecordStep> record_steps(const ply::RecordLayout& layout, std::size_t element,
                                     const Inspections& inspections, bool figured = false);

// The bytes of a record of these steps, each list taken as empty; whether
// there is a list.
std::uint64_t least_record_bytes(const std::vector<RecordStep>& steps, bool& has_list);

}  // namespace plyswap::check
