// Checks the element and property lines of a header against the one record
// layout the conversion can swap: vertices of four 4-byte values and three
// 1-byte values, then faces of a 1-byte count and 4-byte indices, and no
// other element. Lines are taken one at a time, so memory stays constant
// however long the header is.
#pragma once

#include <string_view>

namespace plyswap::conversion {

class LayoutCheck {
public:
    // Takes one header line (trimmed of blanks) from line 3 on.
    void take_line(std::string_view line);

    // A header without any property line is not checked.
    bool has_properties() const { return has_properties_; }
    bool vertex_layout_supported() const;
    bool face_layout_supported() const;
    bool elements_supported() const { return elements_supported_; }

private:
    enum class Element { none, vertex, face, other };
    void take_element(std::string_view name);
    void take_vertex_property(bool is_list, std::string_view type);
    void take_face_property(bool is_list, std::string_view count_type, std::string_view item_type);

    Element current_ = Element::none;
    bool has_properties_ = false;
    bool elements_supported_ = true;
    bool vertex_declared_ = false;
    bool face_declared_ = false;
    int vertex_properties_ = 0;
    bool vertex_properties_match_ = true;
    int face_properties_ = 0;
    bool face_properties_match_ = true;
};

}  // namespace plyswap::conversion
