/*
 * Walks the layout's elements, their records and their properties in order, moving each value from
 * the read position to the write position with its bytes reversed. At each level it first offers
 * the work to the block path, whole records and then runs of values, and goes byte by byte where
 * that returns 0. On the byte path each transfer and each advance is followed by a statement check
 * with its own line number, so the order of the calls is part of the result. The positions, cells
 * and flags live in the shared state, which both paths leave alike, so they can alternate freely.
 */
#include "window_tool/record_pass.h"

#include <optional>

#include "codec/list_count.h"
#include "window_tool/record_blocks.h"
#include "window_tool/statement_lines.h"

namespace plyswap::window_tool {

namespace {

// The statement lines of one property's values.
struct PropertyLines {
    lines::Line value_loop = 0;  // before each scalar, or before a list's count; 0 for none
    lines::ValueLines value{};   // a scalar, or a list's count
    // This and the two lines after it are used for lists only; the fixed vertex entries leave them
    // 0.
    lines::Line take_count = 0;
    lines::Line item_loop = 0;
    lines::ValueLines item{};
};

lines::Line record_loop_line(ply::Numbering numbering, ply::ElementKind kind) {
    if (numbering == ply::Numbering::declared) {
        return lines::declared_record_loop;
    }
    return kind == ply::ElementKind::vertex ? lines::vertex_loop : lines::face_loop;
}

PropertyLines property_lines(ply::Numbering numbering, const ply::PropertyLayout& property) {
    if (numbering == ply::Numbering::declared) {
        return {lines::declared_value_loop,
                property.is_list ? lines::declared_list_count : lines::declared_value,
                lines::take_list_count, lines::list_item_loop, lines::declared_list_item};
    }
    // The fixed records: a face's count and indices, a vertex's 4-byte
    // values and its single bytes.
    if (property.is_list) {
        // The 0 means that no statement check comes before a face's count.
        return {0, lines::face_index_count, lines::take_index_count, lines::face_index_loop,
                lines::face_index};
    }
    return property.size == 4 ? PropertyLines{lines::vertex_value_loop, lines::vertex_value}
                              : PropertyLines{lines::vertex_byte_loop, lines::vertex_byte};
}

// A false result travels from value up through property_values and element_records to run, which
// then leaves the remaining elements unwritten. An element that merely ends early returns true,
// and the walk goes on with the next one.
class RecordWalk {
public:
    RecordWalk(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
               const ply::RecordLayout& layout, bool input_is_big_endian,
               const ConversionOptions& options)
        : state_(state),
          io_(io),
          runtime_(runtime),
          layout_(layout),
          input_is_big_endian_(input_is_big_endian) {
        // Without block transfers blocks_ stays empty, and every test of it below leads to the
        // byte-by-byte path.
        if (options.block_transfers) {
            blocks_.emplace(state, io, runtime, options.block_bytes, input_is_big_endian,
                            options.read_ahead_blocks);
        }
    }

    void run() {
        for (const ply::ElementLayout& element : layout_.elements) {
            if (element.property_count == 0) {
                continue;  // its records hold no byte
            }
            if (!element_records(element)) {
                return;  // the input ended before a value
            }
        }
    }

private:
    // False when the pass must stop.
    bool element_records(const ply::ElementLayout& element) {
        const auto properties = layout_.properties_of(element);
        // Kept in a member because value, two calls down, decides by it what a read past the end
        // means.
        short_records_ = element.short_records;
        for (std::int64_t record = 1; record <= element.records; ++record) {
            // Whole records in blocks while nothing else needs attention; the
            // record the blocks step aside at goes byte by byte.
            if (blocks_) {
                if (const std::int64_t copied =
                        blocks_->copy_records(element, properties, element.records - record + 1)) {
                    // The loop's own increment counts the last copied record: at record 1 with 4
                    // copied, record becomes 4 and the next turn starts at 5.
                    record += copied - 1;
                    continue;
                }
            }
            runtime_.after_statement(record_loop_line(layout_.numbering, element.kind));
            bool first_byte_read = false;
            if (short_records_ == ply::ShortRecords::end_element_at_record) {
                // A record that would begin past the input's end is not
                // written: its first byte tells.
                const PropertyLines first = property_lines(layout_.numbering, properties.front());
                // Relies on the element having at least one property, which run has checked. For a
                // list, this first byte belongs to its count.
                io_.get(state_.read_pos, state_.cell_1);
                runtime_.after_statement(first.value.get[0]);
                if (io_.past_end()) {
                    state_.input_ended_early = true;
                    return true;  // the element ends; the next one begins here
                }
                // The position advances only once the byte is known to exist; had it moved before
                // the test, the next element would begin one byte too far.
                state_.read_pos += 1;
                runtime_.after_statement(first.value.get[0] + 1);
                first_byte_read = true;
            }
            for (const ply::PropertyLayout& property : properties) {
                if (!property_values(property, first_byte_read)) {
                    return false;
                }
                // Only the record's very first value has a byte already read.
                first_byte_read = false;
            }
        }
        return true;
    }

    bool property_values(const ply::PropertyLayout& property, bool first_byte_read) {
        const PropertyLines at = property_lines(layout_.numbering, property);
        if (!property.is_list) {
            for (std::uint32_t k = 0; k < property.repeat; ++k) {
                // A block starts at read_pos, which already lies past a first byte read ahead, so
                // that value must be finished from its cell. A single value left is not worth a
                // block.
                if (blocks_ && property.repeat - k > 1 && !first_byte_read) {
                    if (const std::int64_t copied =
                            blocks_->copy_values(property.size, property.repeat - k)) {
                        k += static_cast<std::uint32_t>(copied) - 1;
                        continue;
                    }
                }
                if (at.value_loop != 0) {
                    runtime_.after_statement(at.value_loop);
                }
                if (!value(property.size, at.value, first_byte_read)) {
                    return false;
                }
                first_byte_read = false;
            }
            return true;
        }
        if (at.value_loop != 0) {
            runtime_.after_statement(at.value_loop);
        }
        // The count is also written out here, before its items, so the output keeps the input's
        // order of fields.
        if (!value(property.count_size, at.value, first_byte_read)) {
            return false;
        }
        // Must follow value directly: the count is taken from the cells, which the first item
        // overwrites.
        const std::uint64_t items = take_count(property);
        runtime_.after_statement(at.take_count);
        for (std::uint64_t item = 1; item <= items; ++item) {
            if (blocks_) {
                if (const std::int64_t copied = blocks_->copy_values(
                        property.size, static_cast<std::int64_t>(items - item + 1))) {
                    // As with records, the loop adds the last one: with 10 items, 6 copied at item
                    // 1 make it 6, and item 7 comes next.
                    item += static_cast<std::uint64_t>(copied) - 1;
                    continue;
                }
            }
            runtime_.after_statement(at.item_loop);
            if (!value(property.size, at.item, false)) {
                return false;
            }
        }
        return true;
    }

    // The count just read through the cells, as the number of items.
    std::uint64_t take_count(const ply::PropertyLayout& property) {
        std::uint8_t bytes[4];
        for (unsigned i = 0; i < property.count_size; ++i) {
            // The cells hold the count in the input's byte order, not the reversed order it was
            // written in, hence the input's endianness below.
            bytes[i] = state_.cell(static_cast<int>(i) + 1).byte();
        }
        const codec::ListCount count = codec::read_list_count(
            bytes, property.count_size, property.count_signed, input_is_big_endian_);
        if (count.negative) {
            state_.negative_list_count = true;
        }
        // The state gets the count as a single, while the item loop runs on the integer returned.
        state_.index_count = static_cast<values::single>(count.items);
        return count.items;
    }

    // One value of `size` bytes: read through cells 1 to size, then written
    // from cell `size` down to cell 1. False when the pass must stop because
    // the input does not hold the value whole.
    bool value(unsigned size, const lines::ValueLines& at, bool first_byte_read) {
        // When the first byte was read by element_records, it is already in cell 1 and its two
        // checks are done, so reading resumes at cell 2. A 1-byte value then has nothing left to
        // read and is only written.
        for (unsigned k = first_byte_read ? 1 : 0; k < size; ++k) {
            io_.get(state_.read_pos, state_.cell(static_cast<int>(k) + 1));
            runtime_.after_statement(at.get[k]);
            if (io_.past_end()) {
                state_.input_ended_early = true;
                // Stopping here leaves none of this value written, though the bytes read before
                // the end have moved read_pos. The other kinds carry on: the position advances
                // past the end and the value is written at its full size.
                if (short_records_ == ply::ShortRecords::stop_before_value) {
                    return false;
                }
            }
            state_.read_pos += 1;
            runtime_.after_statement(at.get[k] + 1);
        }
        for (unsigned k = 0; k < size; ++k) {
            io_.put(state_.write_pos, state_.cell(static_cast<int>(size - k)));
            runtime_.after_statement(at.put[k]);
            state_.write_pos += 1;
            runtime_.after_statement(at.put[k] + 1);
        }
        return true;
    }

    ConversionState& state_;
    ConversionIo& io_;
    runtime::Runtime& runtime_;
    // Held by reference, and block requests point at its elements, so it must stay in place for
    // the whole walk.
    const ply::RecordLayout& layout_;
    bool input_is_big_endian_;
    std::optional<RecordBlocks> blocks_;
    // Replaced at the start of each element that has properties.
    ply::ShortRecords short_records_ = ply::ShortRecords::stop_before_value;
};

}  // namespace

void record_pass(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
                 const ply::RecordLayout& layout, bool input_is_big_endian,
                 const ConversionOptions& options) {
    // The walk starts at the positions the state holds on entry and leaves them after the last
    // byte moved.
    RecordWalk(state, io, runtime, layout, input_is_big_endian, options).run();
}

}  // namespace plyswap::window_tool
