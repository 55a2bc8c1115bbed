// Small PLY files written from their values as numbers, in any of the
// three encodings, so that one table of values gives the same file as ASCII
// and as binary of either byte order: integers written in their type's
// bytes, reals as float or double bits, NaN and infinities as `nan`, `inf`
// and `-inf` in text.
#pragma once

#include <string>
#include <vector>

#include "ply/header_reader.h"
#include "support/memory_file_system.h"

namespace plyswap::testing {

struct TypedProperty {
    std::string type;  // a scalar's type, or a list's items'
    std::string name;
    std::string count_type{};  // a list's; empty for a scalar
};

struct TypedElement {
    std::string name;
    std::vector<TypedProperty> properties;
    // Each record's values in the order of its properties, a list as its
    // count and then its items.
    std::vector<std::vector<double>> records;
    long declared = -1;  // the count the header gives; -1: the records there are
};

std::string typed_header(const std::vector<TypedElement>& elements, ply::Encoding encoding);
Bytes typed_body(const std::vector<TypedElement>& elements, ply::Encoding encoding);
Bytes typed_ply(const std::vector<TypedElement>& elements, ply::Encoding encoding);

// The three encodings, with a name for each, for tables of cases.
struct NamedEncoding {
    const char* name;
    ply::Encoding encoding;
};
inline constexpr NamedEncoding every_encoding[] = {
    {"ascii", ply::Encoding::ascii},
    {"little", ply::Encoding::binary_little_endian},
    {"big", ply::Encoding::binary_big_endian},
};

}  // namespace plyswap::testing
