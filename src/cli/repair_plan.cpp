#include "cli/repair_plan.h"

#include <algorithm>
#include <cstring>

#include "check/check.h"
#include "values/thousands.h"

namespace plyswap::cli {

namespace {

// Faults no mend here takes away. Negative list counts and faces with
// indices outside the vertices are among them: mending those changes
// records, which a repair does not do.
bool is_unmended_fault(const check::Finding& finding) {
    return finding.kind == "body_ends_early" || finding.kind == "value" ||
           finding.kind == "refused" || finding.kind == "negative_count" ||
           finding.kind == "index_out_of_range";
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
    return plan;
}

}  // namespace plyswap::cli
