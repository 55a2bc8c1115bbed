#include "ply/reshape_plan.h"

#include <algorithm>
#include <string_view>

#include "ply/name_glob.h"

namespace plyswap::ply {

namespace {

struct Selector {
    std::string_view element;
    std::optional<std::string_view> property;
};

Selector split_selector(std::string_view text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
        return {text, std::nullopt};
    }
    return {text.substr(0, dot), text.substr(dot + 1)};
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// A name a header line can hold as one word.
bool is_valid_name(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == 0x7f;
    });
}

class Planner {
public:
    Planner(const RecordLayout& input, const ReshapeRequest& request)
        : input_(input), request_(request), plan_(identity_plan(input)) {}

    PlanOutcome run() {
        PlanOutcome outcome;
        if (request_.any() && names_cut()) {
            outcome.refusal = "the header holds names longer than " +
                              std::to_string(RecordLayout::kept_field_name) +
                              " bytes, which properties cannot be selected, renamed or cast by";
            return outcome;
        }
        if (!select() || !rename() || !cast()) {
            outcome.usage_error = error_;
            return outcome;
        }
        finish();
        outcome.plan = std::move(plan_);
        return outcome;
    }

private:
    bool names_cut() const {
        return std::any_of(input_.elements.begin(), input_.elements.end(),
                           [](const ElementLayout& e) { return e.name_cut; }) ||
               std::any_of(input_.fields.begin(), input_.fields.end(),
                           [](const FieldLayout& f) { return f.name_cut; });
    }

    std::size_t index_of(const ElementLayout& element) const {
        return static_cast<std::size_t>(&element - input_.elements.data());
    }
    std::size_t index_of(const FieldLayout& field) const {
        return static_cast<std::size_t>(&field - input_.fields.data());
    }

    // Calls `each(element, field)` for every part a selector matches: an
    // element alone (field null) for ELEMENT, each property for
    // ELEMENT.PROPERTY. How many it matched.
    template <typename Each>
    std::size_t for_matches(const Selector& selector, Each each) const {
        std::size_t matched = 0;
        for (const ElementLayout& element : input_.elements) {
            if (!glob_matches(selector.element, input_.name_of(element))) {
                continue;
            }
            if (!selector.property) {
                each(element, nullptr);
                ++matched;
                continue;
            }
            for (const FieldLayout& field : input_.fields_of(element)) {
                if (glob_matches(*selector.property, input_.name_of(field))) {
                    each(element, &field);
                    ++matched;
                }
            }
        }
        return matched;
    }

    bool select() {
        std::vector<bool> field_kept(input_.fields.size(), request_.keep.empty());
        std::vector<bool> element_kept(input_.elements.size(), request_.keep.empty());
        for (const std::string& text : request_.keep) {
            const std::size_t matched = for_matches(
                split_selector(text), [&](const ElementLayout& e, const FieldLayout* f) {
                    element_kept[index_of(e)] = true;
                    if (f) {
                        field_kept[index_of(*f)] = true;
                    } else {
                        for (const FieldLayout& each : input_.fields_of(e)) {
                            field_kept[index_of(each)] = true;
                        }
                    }
                });
            if (matched == 0) {
                return fail("--keep " + quoted(text) + " matches no element or property");
            }
        }
        for (const std::string& text : request_.drop) {
            const std::size_t matched = for_matches(
                split_selector(text), [&](const ElementLayout& e, const FieldLayout* f) {
                    if (f) {
                        field_kept[index_of(*f)] = false;
                    } else {
                        element_kept[index_of(e)] = false;
                    }
                });
            if (matched == 0) {
                return fail("--drop " + quoted(text) + " matches no element or property");
            }
        }
        for (std::size_t e = 0; e < input_.elements.size(); ++e) {
            const ElementLayout& element = input_.elements[e];
            const auto fields = input_.fields_of(element);
            // An element whose every property is dropped is dropped.
            const bool any_field = std::any_of(fields.begin(), fields.end(), [&](const auto& f) {
                return field_kept[index_of(f)];
            });
            plan_.elements[e].kept = element_kept[e] && (fields.empty() || any_field);
            for (const FieldLayout& field : fields) {
                plan_.fields[index_of(field)].kept =
                    plan_.elements[e].kept && field_kept[index_of(field)];
            }
        }
        return true;
    }

    bool rename() {
        for (const auto& [old_name, new_name] : request_.renames) {
            const std::string what = "--rename " + quoted(old_name + "=" + new_name);
            if (!is_valid_name(new_name)) {
                return fail(what +
                            ": the new name must be one word without blanks or control "
                            "bytes");
            }
            const Selector names = split_selector(old_name);
            const ElementLayout* element = nullptr;
            for (const ElementLayout& each : input_.elements) {
                if (input_.name_of(each) == names.element) {
                    element = &each;
                    break;
                }
            }
            if (!element) {
                return fail(what + ": no element " + quoted(names.element));
            }
            if (!names.property) {
                ElementPlan& planned = plan_.elements[index_of(*element)];
                if (!planned.kept) {
                    return fail(what + ": the element is dropped");
                }
                planned.new_name = new_name;
                continue;
            }
            const FieldLayout* field = nullptr;
            for (const FieldLayout& each : input_.fields_of(*element)) {
                if (input_.name_of(each) == *names.property) {
                    field = &each;
                    break;
                }
            }
            if (!field) {
                return fail(what + ": element " + quoted(names.element) + " has no property " +
                            quoted(*names.property));
            }
            FieldPlan& planned = plan_.fields[index_of(*field)];
            if (!planned.kept) {
                return fail(what + ": the property is dropped");
            }
            planned.new_name = new_name;
        }
        return no_clash();
    }

    // A new name may not be the name of another element kept, or of another
    // property kept in its element: each new name is held against the rest.
    bool no_clash() {
        const auto element_name = [&](std::size_t e) -> std::string_view {
            return plan_.elements[e].new_name ? std::string_view(*plan_.elements[e].new_name)
                                              : input_.name_of(input_.elements[e]);
        };
        const auto field_name = [&](const FieldLayout& f) -> std::string_view {
            const FieldPlan& planned = plan_.fields[index_of(f)];
            return planned.new_name ? std::string_view(*planned.new_name) : input_.name_of(f);
        };
        for (std::size_t e = 0; e < input_.elements.size(); ++e) {
            if (!plan_.elements[e].kept || !plan_.elements[e].new_name) {
                continue;
            }
            for (std::size_t other = 0; other < input_.elements.size(); ++other) {
                if (other != e && plan_.elements[other].kept &&
                    element_name(e) == element_name(other)) {
                    return fail("--rename: two elements would be called " +
                                quoted(element_name(e)));
                }
            }
        }
        for (const FieldLayout& field : input_.fields) {
            const FieldPlan& planned = plan_.fields[index_of(field)];
            if (!planned.kept || !planned.new_name) {
                continue;
            }
            const std::size_t e = element_of(field);
            for (const FieldLayout& other : input_.fields_of(input_.elements[e])) {
                if (&other != &field && plan_.fields[index_of(other)].kept &&
                    field_name(other) == field_name(field)) {
                    return fail("--rename: two properties of element " + quoted(element_name(e)) +
                                " would be called " + quoted(field_name(field)));
                }
            }
        }
        return true;
    }

    // The element a field belongs to.
    std::size_t element_of(const FieldLayout& field) const {
        const auto f = static_cast<std::uint32_t>(index_of(field));
        const auto after = std::upper_bound(input_.elements.begin(), input_.elements.end(), f,
                                            [](std::uint32_t at, const ElementLayout& element) {
                                                return at < element.first_field;
                                            });
        return static_cast<std::size_t>(after - input_.elements.begin()) - 1;
    }

    bool cast() {
        for (const auto& [left, right] : request_.casts) {
            const std::string what = "--cast " + quoted(left + "=" + right);
            // TYPE, or COUNT:ITEM.
            const std::size_t colon = right.find(':');
            const std::string item_word =
                colon == std::string::npos ? right : right.substr(colon + 1);
            const std::optional<TypeWordIndex> item = find_type_word(item_word);
            std::optional<TypeWordIndex> count;
            if (colon != std::string::npos) {
                count = find_type_word(right.substr(0, colon));
                if (!count || !type_word(*count).integer) {
                    return fail(what + ": a list's count type must be an integer type word");
                }
            }
            if (!item) {
                return fail(what + ": " + quoted(item_word) + " is no type word");
            }
            std::size_t matched = 0;
            const auto apply = [&](const FieldLayout& field) -> bool {
                FieldPlan& planned = plan_.fields[index_of(field)];
                if (!planned.kept) {
                    return true;
                }
                if (count && !field.is_list) {
                    return fail(what + ": property " + quoted(input_.name_of(field)) +
                                " is no list, so it has no count type");
                }
                planned.type = type_word(*item).type;
                if (count) {
                    planned.count_type = type_word(*count).type;
                }
                ++matched;
                return true;
            };
            if (const std::optional<TypeWordIndex> of_type = find_type_word(left)) {
                // Every property of that type, a list by its items'.
                for (const FieldLayout& field : input_.fields) {
                    if (field.value_type == type_word(*of_type).type && !apply(field)) {
                        return false;
                    }
                }
            } else {
                bool ok = true;
                for_matches(split_selector(left),
                            [&](const ElementLayout& e, const FieldLayout* f) {
                                if (!ok) {
                                    return;
                                }
                                if (f) {
                                    ok = apply(*f);
                                    return;
                                }
                                for (const FieldLayout& each : input_.fields_of(e)) {
                                    ok = ok && apply(each);
                                }
                            });
                if (!ok) {
                    return false;
                }
            }
            if (matched == 0) {
                return fail(what + " matches no property kept");
            }
        }
        return true;
    }

    void finish() {
        for (std::size_t f = 0; f < input_.fields.size(); ++f) {
            const FieldLayout& field = input_.fields[f];
            FieldPlan& planned = plan_.fields[f];
            planned.type_cast = planned.kept && planned.type != field.value_type;
            planned.count_cast =
                planned.kept && field.is_list && planned.count_type != field.count_type;
            if (!planned.kept) {
                ++plan_.dropped_properties;
            }
            if (planned.type_cast || planned.count_cast) {
                ++plan_.cast_properties;
            }
            if (planned.new_name) {
                ++plan_.renamed;
            }
        }
        for (const ElementPlan& element : plan_.elements) {
            plan_.dropped_elements += element.kept ? 0 : 1;
            plan_.renamed += element.new_name ? 1 : 0;
        }
        plan_.changes_records =
            plan_.dropped_properties > 0 || plan_.dropped_elements > 0 || plan_.cast_properties > 0;
        plan_.output = reshaped_layout(input_, plan_.elements, plan_.fields);
    }

    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    const RecordLayout& input_;
    const ReshapeRequest& request_;
    ReshapePlan plan_;
    std::string error_;
};

ElementKind kind_of_name(std::string_view name) {
    return name == "vertex" ? ElementKind::vertex
           : name == "face" ? ElementKind::face
                            : ElementKind::other;
}

// The short word of a type, as a kept field holds its words.
TypeWordIndex word_of(ValueType type) {
    return *find_type_word(type_name(type));
}

}  // namespace

ReshapePlan identity_plan(const RecordLayout& input) {
    ReshapePlan plan;
    plan.elements.resize(input.elements.size());
    plan.fields.resize(input.fields.size());
    for (std::size_t f = 0; f < input.fields.size(); ++f) {
        plan.fields[f].type = input.fields[f].value_type;
        plan.fields[f].count_type = input.fields[f].count_type;
    }
    plan.output = input;
    return plan;
}

PlanOutcome plan_reshape(const RecordLayout& input, const ReshapeRequest& request) {
    return Planner(input, request).run();
}

RecordLayout reshaped_layout(const RecordLayout& input, const std::vector<ElementPlan>& elements,
                             const std::vector<FieldPlan>& fields) {
    RecordLayout out;
    out.numbering = Numbering::declared;
    out.fields_complete = true;
    for (std::size_t e = 0; e < input.elements.size(); ++e) {
        if (!elements[e].kept) {
            continue;
        }
        const ElementLayout& from = input.elements[e];
        ElementLayout element;
        const std::string_view name =
            elements[e].new_name ? std::string_view(*elements[e].new_name) : input.name_of(from);
        element.kind = kind_of_name(name);
        element.records = from.records;
        element.short_records = ShortRecords::stop_before_value;
        element.first_property = static_cast<std::uint32_t>(out.properties.size());
        element.first_field = static_cast<std::uint32_t>(out.fields.size());
        out.set_name(element, name);
        for (const FieldLayout& field : input.fields_of(from)) {
            const FieldPlan& planned =
                fields[static_cast<std::size_t>(&field - input.fields.data())];
            if (!planned.kept) {
                continue;
            }
            FieldLayout kept = field;
            kept.value_type = planned.type;
            kept.type = planned.type_cast ? word_of(planned.type) : field.type;
            if (field.is_list) {
                kept.count_type = planned.count_type;
                kept.count = planned.count_cast ? word_of(planned.count_type) : field.count;
            }
            out.set_name(kept, planned.new_name ? std::string_view(*planned.new_name)
                                                : input.name_of(field));
            out.fields.push_back(kept);
            ++element.field_count;
            PropertyLayout property;
            property.is_list = field.is_list;
            property.size = value_size(planned.type);
            if (field.is_list) {
                property.count_size = value_size(planned.count_type);
                property.count_signed = is_signed_integer(planned.count_type);
            }
            // Scalars of one size in a row are one run.
            if (!property.is_list && element.property_count > 0 && !out.properties.back().is_list &&
                out.properties.back().size == property.size) {
                ++out.properties.back().repeat;
                continue;
            }
            out.properties.push_back(property);
            ++element.property_count;
        }
        out.elements.push_back(element);
    }
    return out;
}

}  // namespace plyswap::ply
