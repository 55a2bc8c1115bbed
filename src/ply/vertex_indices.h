// Which properties hold vertex indices, by the names the format's users
// agree on: a face's list `vertex_indices` (or `vertex_index`), and an
// edge's ends `vertex1` and `vertex2`. What the checker looks at, what a
// merge moves on and what a repair mends.
#pragma once

#include <string_view>

namespace plyswap::ply {

enum class IndexField { none, face_list, edge_end };

inline IndexField index_field(std::string_view element, std::string_view property, bool is_list) {
    if (element == "face" && is_list &&
        (property == "vertex_indices" || property == "vertex_index")) {
        return IndexField::face_list;
    }
    if (element == "edge" && !is_list && (property == "vertex1" || property == "vertex2")) {
        return IndexField::edge_end;
    }
    return IndexField::none;
}

}  // namespace plyswap::ply
