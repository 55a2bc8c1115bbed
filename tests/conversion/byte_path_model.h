// The file operations the byte-by-byte conversion of a big-endian mesh of the
// fixed layout performs, written out independently of the engine: every get
// and put with its statement line, the cell it fills or empties and the byte
// it moves. Fault tests take their expected lines and bytes from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/statement_lines.h"
#include "support/memory_file_system.h"
#include "support/ply_fixture.h"

namespace plyswap::testing {

struct ModelOperation {
    FileOperation::Kind kind;
    std::string name;
    std::int64_t offset = 0;  // 0-based; 0 for opens and closes
    conversion::lines::Line line = 0;
    int cell = 0;                // 1 to 4: the cell a get fills or a put writes
    std::uint8_t byte = 0;       // the byte a get reads or a put writes
    bool cell_assigned = false;  // a put of a byte just assigned to the cell
};

// in.ply (the mesh, big-endian) converted to out.ply, opened in that order.
std::vector<ModelOperation> byte_path_operations(const Mesh& mesh);

// The output after the puts among the first `count` operations, skipping the
// one at index `skip` (none when out of range), applied as a file would.
Bytes output_after(const std::vector<ModelOperation>& operations, std::size_t count,
                   std::size_t skip = SIZE_MAX);

// What `cell` holds just before operation `index`: the byte of the last get
// into it, or of the last put that assigned it; 0 before any.
std::uint8_t cell_before(const std::vector<ModelOperation>& operations, std::size_t index,
                         int cell);

}  // namespace plyswap::testing
