// PLY files of any declared layout for tests: elements of scalar and list
// properties of every type, filled with values whose bytes all differ, and
// written in either byte order. Written from the file format alone, so a
// conversion's output can be checked against the same file written in the
// other byte order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/memory_file_system.h"
#include "support/ply_fixture.h"

namespace plyswap::testing {

struct PlyProperty {
    std::string type;  // a scalar's type, or a list's item type
    std::string name;
    std::string count_type{};  // a list's count type; empty for a scalar
};

// One property's value in one record: a scalar is one value; a list is its
// count, then its items. Values are raw bits, written in `size` bytes.
using PlyValue = std::vector<std::uint64_t>;
using PlyRecord = std::vector<PlyValue>;

struct PlyElement {
    std::string name;
    std::string count;  // as the header says it; usually the number of records
    std::vector<PlyProperty> properties;
    std::vector<PlyRecord> records;
};

struct PlyFile {
    // Header lines between the format line and the first element line.
    std::vector<std::string> preamble{"comment made by the tests"};
    std::vector<PlyElement> elements;
};

// Bytes of one value of the type: 1, 2, 4 or 8; 0 for no known type.
std::size_t type_bytes(const std::string& type);

std::string declared_header(const PlyFile& file, ByteOrder order);
Bytes declared_body(const PlyFile& file, ByteOrder order);
Bytes encode_declared(const PlyFile& file, ByteOrder order);

// A list value of these items, counted as many.
PlyValue list_of(const std::vector<std::uint64_t>& items);

// Fills `element` with `records` records of values whose bytes all differ
// (list lengths taken in turn from `list_lengths`), numbering values on
// from `next`, which is left past the last one used.
void fill_records(PlyElement& element, std::size_t records,
                  const std::vector<std::size_t>& list_lengths, std::uint64_t& next);

// An element of these properties and records, its count the number of records.
PlyElement make_element(const std::string& name, const std::vector<PlyProperty>& properties,
                        std::size_t records, const std::vector<std::size_t>& list_lengths,
                        std::uint64_t& next);

// A point cloud as scanners write it: double x, y, z, float normals, uchar
// colours and an int label per point.
PlyFile point_cloud_file(std::size_t points, std::uint64_t& next);

}  // namespace plyswap::testing
