/*
 * Follows a binary PLY body from the input window's current place to its end, and finds where it
 * stops short, how many bytes trail it, or that a read failed. The uniform pass goes first and
 * hands over an element, a record and an offset, and the walk carries on from there, element by
 * element. Records with nothing to look at are skipped as one block, fixed-size ones are read
 * where they lie in the window, and the others go step by step. When a record cannot be completed
 * the walk stops, and the layout gives the size of what is missing.
 */
#include "check/binary_check.h"

#include <algorithm>

#include "check/record_steps.h"
#include "check/uniform_check.h"
#include "codec/list_count.h"

namespace plyswap::check {

namespace {

// A product that saturates rather than wraps: counts can be past any file.
std::uint64_t times(std::uint64_t a, std::uint64_t b) {
    // The builtin returns true when the product does not fit 64 bits: 2^62 records of 12 bytes
    // give UINT64_MAX here, where a wrapped product would be 0 and look like an element without
    // bytes.
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// Serves one run: result_ and at_least_ gather over the walk and are not reset. The layout,
// window, inspections and figures are held by reference or pointer and must outlive it.
class BodyWalk {
public:
    BodyWalk(const ply::RecordLayout& layout, bool big_endian, stream::InputWindow& input,
             Inspections& inspections, Figures* figures)
        : layout_(layout),
          big_(big_endian),
          in_(input),
          inspections_(inspections),
          figures_(figures) {}

    BodyCheck run(const UniformCheckOptions& uniform) {
        in_.read_in_place();
        WalkFrom from{0, 0, in_.offset()};
        if (const std::optional<WalkFrom> sound = check_uniform_records(
                layout_, big_, in_.offset(), in_.source(), inspections_, uniform, figures_)) {
            // The uniform pass is given the source rather than the window, so the window must be
            // moved to where that pass stopped before its element and record are taken over.
            // Otherwise bytes of one record would be read as another's.
            if (sound->offset == from.offset || in_.rewind_to(sound->offset)) {
                from = *sound;
            }
        }
        for (std::size_t e = from.element; e < layout_.elements.size(); ++e) {
            const ply::ElementLayout& element = layout_.elements[e];
            // Such an element takes no bytes in the body, so there is nothing to step over.
            if (element.property_count == 0 || element.records == 0) {
                continue;
            }
            const std::vector<RecordStep> steps =
                record_steps(layout_, e, inspections_, figured(e));
            // The element the uniform pass stopped in resumes at its record; the elements after it
            // start at record 0.
            if (!element_records(e, steps, e == from.element ? from.record : 0)) {
                return result_;
            }
        }
        // What follows the last record.
        while (in_.size() > 0 || in_.fill()) {
            result_.tail_bytes += in_.size();
            in_.consume(in_.size());
        }
        in_.note_change();
        // The loop above ends alike at the end of the file and at a failed read, so the failure
        // has to be asked for afterwards.
        result_.failed = in_.failure().has_value();
        return result_;
    }

private:
    // Also guards the pointer: without figures this is false, and that answer is what record_steps
    // gets for the element.
    bool figured(std::size_t e) const {
        return figures_ != nullptr && has_every_field(layout_, layout_.elements[e]);
    }
    void count_records(std::size_t e, std::int64_t count, std::uint64_t bytes_each) {
        if (figures_ != nullptr) {
            figures_->records(e, count, bytes_each);
        }
    }

    // The element's records from `record` on; false when the body ended.
    bool element_records(std::size_t e, const std::vector<RecordStep>& steps, std::int64_t record) {
        const ply::ElementLayout& element = layout_.elements[e];
        bool has_list = false;
        // Without a list, the least size of a record is its exact size, which the two fast paths
        // below rely on.
        const std::uint64_t size = least_record_bytes(steps, has_list);
        const bool inspected = inspections_.any_in(e) || figured(e);
        if (!has_list && !inspected) {
            // Nothing to look at: the records are only counted past.
            const std::uint64_t bytes =
                times(static_cast<std::uint64_t>(element.records - record), size);
            const std::uint64_t skipped = skip(bytes);
            // The division leaves out a record that is cut: 100 bytes skipped at 12 bytes a record
            // count as 8 records.
            count_records(e, static_cast<std::int64_t>(skipped / size), size);
            if (skipped == bytes) {
                return true;
            }
            record += static_cast<std::int64_t>(skipped / size);
            return ended(e, record, bytes - skipped, in_.offset() - skipped % size);
        }
        for (; record < element.records; ++record) {
            if (!has_list && in_.size() >= size) {
                // The call takes at least one record, since one fits the window and one is still
                // due. The loop's own ++record adds one more, hence the -1: 5 records taken from
                // record 0 leave 4 here and 5 at the next turn.
                record += whole_fixed_records(e, record, steps, size) - 1;
                continue;
            }
            std::uint64_t missing = 0;
            const std::uint64_t start = in_.offset();
            // Reached by records with lists, and by a fixed-size record that lies across the end
            // of what the window holds.
            if (!one_record(e, record, steps, missing)) {
                return ended(e, record, missing, start);
            }
            count_records(e, 1, in_.offset() - start);
        }
        return true;
    }

    // Records of one size that lie whole in the window, from `record` on:
    // their inspected values read where they lie. How many.
    std::int64_t whole_fixed_records(std::size_t e, std::int64_t record,
                                     const std::vector<RecordStep>& steps, std::uint64_t size) {
        // A window of 1,000 bytes holds 83 records of 12 bytes; the 4 bytes left over begin the
        // next record and stay in the window for one_record.
        const std::int64_t held = static_cast<std::int64_t>(in_.size() / size);
        const std::int64_t count = std::min(held, layout_.elements[e].records - record);
        const std::uint8_t* at = in_.bytes().data();
        for (std::int64_t r = 0; r < count; ++r, at += size) {
            std::size_t offset = 0;
            for (const RecordStep& step : steps) {
                if (step.inspection != Inspection::none || step.figured) {
                    for (std::uint32_t k = 0; k < step.repeat; ++k) {
                        // Nothing is consumed until the loop is over, so in_.offset() is still
                        // that of the first record, and the distance of `at` from the window's
                        // start gives the present record's own offset. A step can cover a run of
                        // properties, and k picks the field and the value within it.
                        inspect(e, record + r, in_.offset() + (at - in_.bytes().data()), step,
                                step.field + k, at + offset + std::size_t{k} * step.size);
                    }
                }
                offset += std::size_t{step.size} * step.repeat;
            }
        }
        // Has to follow the loop, which reads through a pointer into the window.
        in_.consume(static_cast<std::size_t>(count) * size);
        count_records(e, count, size);
        return count;
    }

    // False when the input ends inside the record; `missing` then counts
    // the bytes of it not held (lists' items not seen as none).
    bool one_record(std::size_t e, std::int64_t record, const std::vector<RecordStep>& steps,
                    std::uint64_t& missing) {
        const std::uint64_t start = in_.offset();
        for (std::size_t s = 0; s < steps.size(); ++s) {
            const RecordStep& step = steps[s];
            if (!step.is_list) {
                if (!values(e, record, start, step, step.repeat, missing)) {
                    missing += rest_of(steps, s + 1);
                    return false;
                }
                continue;
            }
            if (!in_.ensure(step.count_size)) {
                // How many items the list would have had is not known.
                at_least_ = true;
                // With 1 byte left of a 4-byte count, 3 bytes are missing, plus those of the steps
                // after it. The list itself adds nothing.
                missing = step.count_size - in_.size() + rest_of(steps, s + 1);
                in_.consume(in_.size());
                return false;
            }
            const codec::ListCount count = codec::read_list_count(
                in_.bytes().data(), step.count_size, step.count_signed, big_);
            if (count.negative) {
                inspections_.negative_count(e, record, start);
            }
            // The count must be read before consume() below, while the window still begins at it.
            if (step.figured) {
                figures_->list_count(
                    step.field,
                    codec::number_from_bytes(in_.bytes().data(), step.count_type, big_).integer);
            }
            in_.consume(step.count_size);
            if (!values(e, record, start, step, count.items, missing)) {
                missing += rest_of(steps, s + 1);
                return false;
            }
        }
        return true;
    }

    // `count` values of the step: read and inspected, or skipped.
    bool values(std::size_t e, std::int64_t record, std::uint64_t start, const RecordStep& step,
                std::uint64_t count, std::uint64_t& missing) {
        // For a list the count comes from the file itself, so the product can be far larger than
        // the body; skip() then stops where the input does.
        const std::uint64_t bytes = times(count, step.size);
        if (step.inspection == Inspection::none && !step.figured) {
            const std::uint64_t skipped = skip(bytes);
            missing = bytes - skipped;
            return skipped == bytes;
        }
        for (std::uint64_t k = 0; k < count; ++k) {
            if (!in_.ensure(step.size)) {
                // What is due from value k on, less what is held: in a list of 3 values of 4
                // bytes, with 2 bytes left at the second, 2 * 4 - 2 = 6 are missing.
                missing = (count - k) * step.size - in_.size();
                in_.consume(in_.size());
                return false;
            }
            // A run's values are its properties; a list's items are all its own.
            const std::size_t field = step.is_list ? step.field : step.field + k;
            inspect(e, record, start, step, field, in_.bytes().data());
            in_.consume(step.size);
        }
        return true;
    }

    // Decodes the value once for both the figures and the inspections. `start` is the offset of
    // the record, not of the value.
    void inspect(std::size_t e, std::int64_t record, std::uint64_t start, const RecordStep& step,
                 std::size_t field, const std::uint8_t* bytes) {
        const codec::Number value = codec::number_from_bytes(bytes, step.type, big_);
        if (step.figured) {
            figures_->value(field, record, value);
        }
        if (step.inspection == Inspection::coordinate) {
            inspections_.coordinate(e, record, start, value);
        } else if (step.inspection == Inspection::vertex_index) {
            inspections_.vertex_index(e, record, start, value);
        }
    }

    // Bytes of the steps from `from` on, lists as empty.
    std::uint64_t rest_of(const std::vector<RecordStep>& steps, std::size_t from) {
        std::uint64_t bytes = 0;
        for (std::size_t s = from; s < steps.size(); ++s) {
            bytes += steps[s].is_list ? steps[s].count_size
                                      : std::uint64_t{steps[s].size} * steps[s].repeat;
            // A side effect of the sum: a list among the remaining steps turns the figure into a
            // lower bound. Three 4-byte values and a list with a 1-byte count give 13 bytes, at
            // least.
            at_least_ = at_least_ || steps[s].is_list;
        }
        return bytes;
    }

    // Skips up to `bytes`; how many there were.
    std::uint64_t skip(std::uint64_t bytes) {
        std::uint64_t skipped = 0;
        while (skipped < bytes) {
            // fill() fails at the end of the input and on a read error alike, so a short result
            // does not tell which; ended() asks the window.
            if (in_.size() == 0 && !in_.fill()) {
                break;
            }
            const auto part =
                static_cast<std::size_t>(std::min<std::uint64_t>(bytes - skipped, in_.size()));
            in_.consume(part);
            skipped += part;
        }
        return skipped;
    }

    // The body ended in record `record` of element `e`, which begins at
    // `start`, `missing` bytes of it not held: the bytes of the records and
    // elements after it are missing too.
    bool ended(std::size_t e, std::int64_t record, std::uint64_t missing, std::uint64_t start) {
        // A failed read says nothing about the file's length, so no early end is reported for it.
        if (in_.failure()) {
            result_.failed = true;
            return false;
        }
        EarlyEnd end;
        end.element = e;
        end.record = record;
        end.offset = start;
        std::uint64_t later = 0;
        for (std::size_t k = e; k < layout_.elements.size(); ++k) {
            const ply::ElementLayout& element = layout_.elements[k];
            bool has_list = false;
            const std::vector<RecordStep> steps = record_steps(layout_, k, inspections_);
            const std::uint64_t size = least_record_bytes(steps, has_list);
            // The cut record is covered by `missing`, so it is left out here: of 10 records cut in
            // record 7, records 8 and 9 remain, which is 24 bytes at 12 each. Later elements count
            // in full.
            const std::int64_t after = k == e ? element.records - record - 1 : element.records;
            if (after > 0) {
                const std::uint64_t bytes = times(static_cast<std::uint64_t>(after), size);
                later = later > UINT64_MAX - bytes ? UINT64_MAX : later + bytes;
                at_least_ = at_least_ || has_list;
            }
        }
        end.missing = missing + later;
        end.at_least = at_least_;
        result_.ended_early = end;
        return false;
    }

    const ply::RecordLayout& layout_;
    bool big_;
    stream::InputWindow& in_;
    Inspections& inspections_;
    Figures* figures_;
    BodyCheck result_;
    // Once set it stays set: the number of missing bytes is a lower bound, because items of a list
    // that was not seen count as none.
    bool at_least_ = false;
};

}  // namespace

BodyCheck check_binary_body(const ply::RecordLayout& layout, bool big_endian,
                            stream::InputWindow& input, Inspections& inspections,
                            const UniformCheckOptions& uniform, Figures* figures) {
    return BodyWalk(layout, big_endian, input, inspections, figures).run(uniform);
}

}  // namespace plyswap::check
