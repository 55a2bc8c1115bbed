#include "cli/repair_plan.h"

#include <algorithm>
#include <cstring>

#include "check/check.h"
#include "ply/vertex_indices.h"
#include "stream/text_bytes.h"
#include "values/thousands.h"

namespace plyswap::cli {

namespace {

// Faults no mend here takes away: a body cut short where no cause
// explains it, text values that are no numbers, a header that is no PLY,
// and vertex indices outside the vertices anywhere but in faces (an edge
// left out would change what the faces mean).
bool is_unmended_fault(const check::Finding& finding) {
    return finding.kind == "body_ends_early" || finding.kind == "value" ||
           finding.kind == "refused" ||
           (finding.kind == "index_out_of_range" && finding.element != "face");
}

bool any_of_kind(const check::FileCheck& check, std::string_view kind) {
    return std::any_of(check.findings.begin(), check.findings.end(),
                       [kind](const check::Finding& f) { return f.kind == kind; });
}

// The mends of the records a check calls for, or why they cannot be made.
std::optional<stream::RecordMends> record_mends(const check::FileCheck& check,
                                                std::vector<std::string>& refusal) {
    stream::RecordMends mends;
    mends.zero_negative_counts = any_of_kind(check, "negative_count");
    const bool faces_outside = any_of_kind(check, "index_out_of_range");
    if (!mends.zero_negative_counts && !faces_outside) {
        return std::nullopt;
    }
    const ply::RecordLayout& layout = check.layout;
    bool vertices_found = false;
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        const ply::ElementLayout& element = layout.elements[e];
        if (layout.name_of(element) == "vertex" && !vertices_found) {
            mends.vertices = element.records;
            vertices_found = true;
        }
        if (layout.name_of(element) != "face" || !faces_outside) {
            continue;
        }
        for (const ply::FieldLayout& field : layout.fields_of(element)) {
            if (ply::index_field(layout.name_of(element), layout.name_of(field), field.is_list) ==
                ply::IndexField::face_list) {
                mends.face_element = e;
                mends.face_field = static_cast<std::size_t>(&field - layout.fields.data());
                break;
            }
        }
    }
    if (faces_outside && !mends.face_field) {
        refusal.push_back(
            "cannot be mended: its vertex indices outside the vertices are in no "
            "face list");
        return std::nullopt;
    }
    return mends;
}

std::string bytes_text(std::uint64_t count) {
    return values::with_thousands(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace

RepairPlan plan_repair(platform::InputStream& file) {
    RepairPlan plan;
    const check::CheckOptions options;
    const check::FileCheck checked = check::check_file(file, options);
    if (checked.failure) {
        plan.failed_reading = true;
        plan.refusal.push_back("reading byte " + std::to_string(checked.failure->offset + 1) +
                               ": " + std::strerror(checked.failure->error));
        return plan;
    }
    plan.encoding = checked.encoding;
    const std::optional<check::Cause> cause = check::find_cause(file, checked, options);
    check::FileCheck mended = checked;
    stream::Splice splice{check::header_text(file, checked.header_bytes), checked.header_bytes,
                          std::nullopt, false};
    if (cause) {
        splice = cause->mended;
        plan.changes = cause->changes;
        stream::SplicedInput input(file, splice);
        mended = check::check_file(input, options);
    }
    // Faults no mend here can take away: the file is left alone.
    for (const check::Finding& finding : mended.findings) {
        if (is_unmended_fault(finding)) {
            plan.refusal.push_back("cannot be mended: " + finding.message);
        }
    }
    if (!mended.header_accepted || mended.errors > 0 || !plan.refusal.empty()) {
        if (plan.refusal.empty()) {
            plan.refusal.push_back("cannot be mended: its check finds errors no repair takes away");
        }
        plan.changes.clear();
        return plan;
    }
    // Bytes after the last record that are no records of the file. (Past
    // a body with CRs taken out, its offsets are no longer the file's: such
    // a tail is kept.)
    plan.mends = record_mends(mended, plan.refusal);
    if (!plan.refusal.empty()) {
        plan.changes.clear();
        return plan;
    }
    const bool drop_tail = mended.tail_bytes > 0 && !splice.drop_cr_before_lf;
    if (drop_tail) {
        splice.body_to = splice.body_from + (mended.body_bytes - mended.tail_bytes);
        plan.changes.push_back("the " + bytes_text(mended.tail_bytes) +
                               " after the last record, which are no records, dropped");
    }
    for (const check::Finding& finding : mended.findings) {
        if (finding.kind == "header_line" && !finding.message.empty()) {
            plan.plain_header = true;
            plan.changes.push_back("header " +
                                   (finding.header_line
                                        ? "line " + std::to_string(*finding.header_line) + ": "
                                        : std::string()) +
                                   finding.message + ": written as --plain-header writes it");
        }
    }
    if (cause || drop_tail) {
        plan.splice = splice;
    }
    if (any_of_kind(mended, "end_header_unterminated")) {
        // The file ends with end_header: its line end, in the style of the
        // header's other lines.
        check::HeaderText header(splice.header);
        header.end_last_line(stream::line_end_text(mended.ending));
        splice.header = header.text();
        plan.changes.push_back("end_header given its line end");
        plan.splice = splice;
    }
    if (plan.mends) {
        // Counted first: the header, written before the faces, says how
        // many remain.
        stream::SplicedInput input(file, splice);
        const stream::MendCounts counts = stream::count_mends(input, *plan.mends);
        if (!counts.read) {
            plan.refusal.push_back("cannot be mended: it could not be read whole again");
            plan.changes.clear();
            return plan;
        }
        plan.mends->faces_left_out = counts.faces_outside;
        if (counts.negative_counts > 0) {
            plan.changes.push_back(
                values::with_thousands(counts.negative_counts) +
                (counts.negative_counts == 1 ? " negative list count" : " negative list counts") +
                " written as 0");
        }
        if (counts.faces_outside > 0) {
            const auto left = static_cast<std::uint64_t>(counts.faces_outside);
            plan.changes.push_back(values::with_thousands(left) + (left == 1 ? " face" : " faces") +
                                   " with a vertex index outside the vertices left out");
        }
        plan.splice = splice;
    }
    return plan;
}

}  // namespace plyswap::cli
