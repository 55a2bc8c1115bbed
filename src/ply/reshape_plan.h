// What an output holds of its input's elements and properties, worked out
// once from the header and the user's choices: which are kept (selectors
// that keep or drop, as globs on both parts), what each is called (renames)
// and what type each is written as (casts). The records are then walked
// through the plan; the header is rewritten by it (header_rewrite.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ply/record_layout.h"
#include "ply/type_words.h"

namespace plyswap::ply {

// The user's choices as given, each option's words split at commas.
struct ReshapeRequest {
    // ELEMENT or ELEMENT.PROPERTY, each part a glob; split at the first dot.
    std::vector<std::string> keep{};
    std::vector<std::string> drop{};
    // OLD (ELEMENT or ELEMENT.PROPERTY, names as declared) and NEW.
    std::vector<std::pair<std::string, std::string>> renames{};
    // SELECTOR, or a type word for every property of that type (a list by
    // its items'); then TYPE, or COUNT:ITEM for a list.
    std::vector<std::pair<std::string, std::string>> casts{};

    bool any() const {
        return !keep.empty() || !drop.empty() || !renames.empty() || !casts.empty();
    }
};

struct FieldPlan {
    bool kept = true;
    std::optional<std::string> new_name;
    // The types written: a scalar's or a list's items', and a list's count.
    ValueType type = ValueType::int8;
    ValueType count_type = ValueType::uint8;
    bool type_cast = false;   // the scalar's or the items' type changes
    bool count_cast = false;  // the list count's type changes
};

struct ElementPlan {
    bool kept = true;
    std::optional<std::string> new_name;
};

struct ReshapePlan {
    std::vector<ElementPlan> elements;  // one for each element of the input
    std::vector<FieldPlan> fields;      // one for each property of the input
    // The layout written: the elements and properties kept, in their order,
    // each with its new name and type.
    RecordLayout output;
    // Whether any record differs from its input: a property or element
    // dropped, or a type changed.
    bool changes_records = false;
    std::uint64_t dropped_properties = 0;  // those of dropped elements too
    std::uint64_t dropped_elements = 0;
    std::uint64_t renamed = 0;
    std::uint64_t cast_properties = 0;
};

// The plan, or what keeps it from being made: a usage error (a selector or
// a rename that names nothing, a clash of names, a name that is no name, a
// type that is none) or a refusal (names cut short in the header, which
// selectors cannot be trusted to match).
struct PlanOutcome {
    std::optional<ReshapePlan> plan;
    std::string usage_error;
    std::string refusal;
};

// `input` must hold every field (fields_complete).
PlanOutcome plan_reshape(const RecordLayout& input, const ReshapeRequest& request);

// The plan that keeps everything as it is.
ReshapePlan identity_plan(const RecordLayout& input);

// A layout of the given elements and fields, each scalar run rebuilt, from
// the fields kept of `input` with the plan's names and types.
RecordLayout reshaped_layout(const RecordLayout& input, const std::vector<ElementPlan>& elements,
                             const std::vector<FieldPlan>& fields);

}  // namespace plyswap::ply
