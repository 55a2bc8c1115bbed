/*
 * Walks the body once, element by element, and notes the window's offset after each one.
 * Fixed-size binary elements are skipped in one step, elements with lists record by record, and
 * text elements line by line. The skipping helpers only consume from the window and report falling
 * short, whether the input ended or a read failed. find_element_offsets tells these apart by
 * asking the window for a failure before it records a cut.
 */
#include "stream/element_offsets.h"

#include <algorithm>
#include <cstring>

#include "codec/list_count.h"

namespace plyswap::stream {

namespace {

// Skips `bytes` of the input; how many it had.
std::uint64_t skip(InputWindow& input, std::uint64_t bytes) {
    // Works through the window a piece at a time, so `bytes` may be far larger than its capacity.
    // A result below `bytes` means that fill gave nothing more.
    std::uint64_t skipped = 0;
    while (skipped < bytes) {
        if (input.size() == 0 && !input.fill()) {
            break;
        }
        const auto part =
            static_cast<std::size_t>(std::min<std::uint64_t>(bytes - skipped, input.size()));
        input.consume(part);
        skipped += part;
    }
    return skipped;
}

// Steps over one record of properties with lists; false when the input
// ends inside it.
bool skip_listed_record(InputWindow& input, std::span<const ply::PropertyLayout> properties,
                        bool big) {
    for (const ply::PropertyLayout& property : properties) {
        if (!property.is_list) {
            const std::uint64_t bytes = std::uint64_t{property.size} * property.repeat;
            if (skip(input, bytes) != bytes) {
                return false;
            }
            continue;
        }
        // A count may straddle two fills, so it is gathered whole before it is read, unlike the
        // values, which can be skipped in pieces.
        if (!input.ensure(property.count_size)) {
            return false;
        }
        const codec::ListCount count = codec::read_list_count(
            input.bytes().data(), property.count_size, property.count_signed, big);
        input.consume(property.count_size);
        const std::uint64_t bytes = count.items * property.size;
        if (skip(input, bytes) != bytes) {
            return false;
        }
    }
    return true;
}

// Steps over one line and its line end, as the text reader takes them: LF,
// CR LF or a lone CR, or, after a header of lone CRs, each CR and each LF;
// false at the input's end before any byte of a line.
bool skip_line(InputWindow& input, bool cr_lines) {
    // Set once bytes of an unfinished line are consumed, so a last line without a line end still
    // counts. For "a\\nb" the first two calls return true and the third false.
    bool any = false;
    for (;;) {
        if (input.size() == 0 && !input.fill()) {
            return any;
        }
        const auto bytes = input.bytes();
        const auto end = std::find_if(bytes.begin(), bytes.end(),
                                      [](std::uint8_t b) { return b == '\r' || b == '\n'; });
        // The line goes on past what is held, so its bytes are dropped and more are read; a line
        // may thus be longer than the window.
        if (end == bytes.end()) {
            any = true;
            input.consume(bytes.size());
            continue;
        }
        const bool cr = *end == '\r';
        input.consume(static_cast<std::size_t>(end - bytes.begin()) + 1);
        // The LF of a CR LF may not have been read yet when the CR is the last byte held, so
        // ensure fetches it. Without this, the LF would count as a blank line of its own.
        if (cr && !cr_lines && input.ensure(1) && input.bytes()[0] == '\n') {
            input.consume(1);
        }
        return true;
    }
}

}  // namespace

std::optional<ElementOffsets> find_element_offsets(const ply::RecordLayout& layout,
                                                   const BodyForm& form, std::uint64_t body,
                                                   InputWindow& input) {
    ElementOffsets offsets;
    // Each element adds the offset of its end, which is also the next one's beginning. An element
    // that holds nothing repeats the offset before it.
    offsets.begins.push_back(body);
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        const ply::ElementLayout& element = layout.elements[e];
        const auto properties = layout.properties_of(element);
        std::int64_t whole = element.records;
        if (element.property_count == 0 || element.records == 0) {
            // Its records hold nothing, in text too.
        } else if (form.text) {
            for (std::int64_t r = 0; r < element.records; ++r) {
                if (!skip_line(input, form.cr_lines)) {
                    whole = r;
                    break;
                }
            }
        } else if (!ply::has_lists(properties)) {
            const std::uint64_t size = ply::bytes_without_list_items(properties);
            const std::uint64_t bytes = size * static_cast<std::uint64_t>(element.records);
            const std::uint64_t skipped = skip(input, bytes);
            if (skipped != bytes) {
                // With 10 records of 12 bytes and 50 bytes skipped, 4 records are whole; the 2
                // bytes of the fifth are not counted.
                whole = static_cast<std::int64_t>(skipped / size);
            }
        } else {
            for (std::int64_t r = 0; r < element.records; ++r) {
                if (!skip_listed_record(input, properties, form.big_endian)) {
                    whole = r;
                    break;
                }
            }
        }
        // Checked before the cut, because a failed read also leaves `whole` short and would
        // otherwise pass for the input's end.
        if (input.failure()) {
            return std::nullopt;
        }
        if (whole < element.records) {
            offsets.cut_element = e;
            offsets.whole_records = whole;
            return offsets;
        }
        offsets.begins.push_back(input.offset());
    }
    return offsets;
}

}  // namespace plyswap::stream
