// The figures of a file's values, gathered on the checker's one pass: for
// each element the records read whole and how many bytes they took; for
// each property the smallest, largest and mean of its finite values, and
// how many values were NaN or infinite with the first record of each; for
// each list the smallest and largest count, and how many lists held three,
// four or another number of items. A few words a property, whatever the
// file's size.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "codec/number_text.h"
#include "ply/record_layout.h"

namespace plyswap::check {

// The values of one property (a list's items for a list) seen so far.
struct ValueFigures {
    std::uint64_t values = 0;  // NaN and infinite ones too
    // Of the finite values only; +inf and -inf while there are none.
    double smallest = std::numeric_limits<double>::infinity();
    double largest = -std::numeric_limits<double>::infinity();
    double sum = 0;
    std::uint64_t nan = 0;
    std::uint64_t infinite = 0;
    std::int64_t first_nan = -1;  // record in its element; -1 for none
    std::int64_t first_infinite = -1;

    std::uint64_t finite() const { return values - nan - infinite; }
    void note_finite(double value) {
        ++values;
        smallest = value < smallest ? value : smallest;
        largest = value > largest ? value : largest;
        sum += value;
    }
    void note_nan(std::int64_t record);
    void note_infinite(std::int64_t record);
    // Adds what was seen elsewhere, in any order.
    void take(const ValueFigures& other);
};

// The counts of one list property.
struct CountFigures {
    std::uint64_t lists = 0;
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    std::int64_t largest = std::numeric_limits<std::int64_t>::min();
    std::uint64_t triangles = 0;  // lists of three items
    std::uint64_t quads = 0;      // of four
    std::uint64_t others = 0;

    // `lists` lists of `count` items (as written: a negative count too).
    void note(std::int64_t count, std::uint64_t lists = 1);
    void take(const CountFigures& other);
};

struct ElementFigures {
    std::int64_t records = 0;  // read whole
    // Binary: the bytes of the smallest and largest record read.
    std::uint64_t smallest_bytes = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t largest_bytes = 0;

    void note(std::int64_t count, std::uint64_t bytes_each);
    void take(const ElementFigures& other);
};

// Whether each property of the element is kept in the layout, with its
// name and type, so that its values can be figured one by one: a header of
// more properties than are kept has only its first elements' so.
bool has_every_field(const ply::RecordLayout& layout, const ply::ElementLayout& element);

// The figures of a whole file. Held in few bytes a part, a header may
// declare very many: each property's values in four words and a half, its
// NaN and infinite values in four more once it has any; each element's
// records in a word and a half, their bytes in two more only where lists
// make records differ (the layout gives the others').
class Figures {
public:
    explicit Figures(const ply::RecordLayout& layout);

    // `field` is the property's place in the layout's fields.
    void value(std::size_t field, std::int64_t record, const codec::Number& number);
    void list_count(std::size_t field, std::int64_t count, std::uint64_t lists = 1);
    void records(std::size_t element, std::int64_t count, std::uint64_t bytes_each);
    void take(std::size_t field, const ValueFigures& figures);
    void take(std::size_t element, const ElementFigures& figures);
    // What figures of the same layout, cleared before, gathered over other
    // records, as though they had been figured here.
    void take(const Figures& other);
    // Forgets every figure, keeping the room: the figures of no record,
    // those of elements of no property too, to gather a part of the body.
    void clear();

    // The most memory figures of this layout may come to.
    static std::size_t most_bytes(const ply::RecordLayout& layout);

    // `layout` is the one the figures were made for.
    ElementFigures element(const ply::RecordLayout& layout, std::size_t element) const;
    ValueFigures field(std::size_t field) const;
    // The list's counts; none for a scalar.
    const CountFigures* counts(std::size_t field) const;

private:
    struct Values {
        std::uint64_t values = 0;
        double smallest = std::numeric_limits<double>::infinity();
        double largest = -std::numeric_limits<double>::infinity();
        double sum = 0;
    };
    struct Specials {
        std::uint64_t nan = 0;
        std::uint64_t infinite = 0;
        std::int64_t first_nan = -1;
        std::int64_t first_infinite = -1;
    };
    struct Sizes {
        std::uint64_t smallest = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t largest = 0;
    };
    static constexpr std::uint32_t none = UINT32_MAX;

    CountFigures& counts_of(std::size_t field);
    // The field's NaN and infinite values, made when the first comes.
    Specials& specials_of(std::size_t field);

    std::vector<std::int64_t> records_;    // by element
    std::vector<std::uint32_t> sizes_at_;  // by element: into sizes_, or none
    std::vector<Sizes> sizes_;
    std::vector<Values> values_;              // by field
    std::vector<std::uint32_t> specials_at_;  // by field: into specials_, or none
    std::vector<Specials> specials_;
    // Lists are few: kept by field, in order.
    std::vector<std::uint32_t> list_fields_;
    std::vector<CountFigures> lists_;
};

}  // namespace plyswap::check
