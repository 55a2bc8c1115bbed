/*
 * Counts, in one pass that writes nothing, the negative list counts and the records with a vertex
 * index out of range. The header is read through the same window as the records, which are then
 * walked as text or binary values into a counting sink.
 */
#include "stream/record_mends.h"

#include "codec/record_walk.h"
#include "ply/body_plan.h"
#include "ply/header_reader.h"
#include "stream/input_window.h"
#include "stream/text_values.h"
#include "stream/value_streams.h"

namespace plyswap::stream {

namespace {

class MendCounter {
public:
    MendCounter(const ply::RecordLayout& layout, const RecordMends& mends)
        : layout_(layout), mends_(mends) {}

    void begin_record(const codec::WalkPlace&) { outside_ = false; }
    void value(const codec::WalkPlace& place, const codec::Number& number) {
        // The place comes from pointer distance, so the walk must be given the very layout this
        // counter refers to.
        const auto field = static_cast<std::size_t>(place.field - layout_.fields.data());
        if (place.field->is_list && !place.in_list) {
            counts_.negative_counts += number.integer < 0;
            return;
        }
        // With 8 vertices, 0 to 7 pass while -1 or 8 marks the record, which counts once however
        // many indices are outside.
        if (mends_.face_field && field == *mends_.face_field && place.in_list &&
            (number.integer < 0 || number.integer >= mends_.vertices)) {
            outside_ = true;
        }
    }
    void end_record(const codec::WalkPlace&) { counts_.faces_outside += outside_; }
    void abandon_record() {}

    MendCounts counts() const { return counts_; }

private:
    const ply::RecordLayout& layout_;
    const RecordMends& mends_;
    MendCounts counts_;
    bool outside_ = false;
};

}  // namespace

MendCounts count_mends(platform::InputStream& input, const RecordMends& mends) {
    InputWindow window(input, std::size_t{1} << 20);
    ply::HeaderReader reader(0);
    while (!reader.done()) {
        if (window.size() == 0 && !window.fill()) {
            reader.take_end_of_input();
            break;
        }
        // Only what the reader took is consumed, so record bytes already in the window stay for
        // the walk.
        window.consume(reader.take(window.bytes()));
    }
    ply::ReadHeader& header = reader.header();
    if (header.verdict != ply::HeaderVerdict::accepted) {
        return {};
    }
    // The layout is moved out here; below, only the header's other fields are used.
    const ply::BodyPlan body = ply::plan_declared_body(std::move(header.layout));
    if (!body.refusal_rows.empty() || !body.layout.fields_complete) {
        return {};
    }
    MendCounter counter(body.layout, mends);
    codec::WalkNotes notes;
    codec::WalkEnd end;
    if (header.encoding == ply::Encoding::ascii) {
        TextValues source(window, header.lines + 1, header.ending == ply::LineEnding::cr);
        end = codec::walk_records(body.layout, source, counter, notes);
    } else {
        BinaryValues source(window, header.encoding == ply::Encoding::binary_big_endian);
        end = codec::walk_records(body.layout, source, counter, notes);
    }
    MendCounts counts = counter.counts();
    // A walk that ends early still returns its partial counts, with `read` false.
    counts.read = end == codec::WalkEnd::complete && !window.failure();
    return counts;
}

}  // namespace plyswap::stream
