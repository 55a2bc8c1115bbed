// Draws the console picture on the window's OpenGL surface as one texture:
// 1:1 in the window, scaled for the full-screen presentations, with nearest
// or linear filtering.
#pragma once

#include <optional>

#include "platform/picture.h"
#include "platform/presentation.h"

namespace plyswap::platform::gui {

// Rows [first, end) of the picture, counted from its top.
struct RowBand {
    int first = 0;
    int end = 0;
};

class PictureSurface {
public:
    // Needs the window's context to be current.
    void create();
    // A new picture for the texture: only the band of rows that differ from
    // the picture on it goes up (a blinking cursor changes 16 rows of 400).
    // That band; none when no row differs.
    std::optional<RowBand> upload(const Picture& picture);
    // Clears the surface to black and draws the texture into the viewport.
    void draw(const Viewport& viewport, int surface_width, int surface_height);
    // Draws those rows alone, where the picture is shown 1:1 and the rest of
    // the surface already shows it.
    void draw_rows(const RowBand& rows, const Viewport& viewport, int surface_width,
                   int surface_height);

private:
    unsigned texture_ = 0;
    bool has_picture_ = false;
    Picture on_texture_;  // what the texture holds once has_picture_
};

}  // namespace plyswap::platform::gui
