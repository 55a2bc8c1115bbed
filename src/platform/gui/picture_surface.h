// Draws the console picture on the window's OpenGL surface as one texture:
// 1:1 in the window, scaled for the full-screen presentations, with nearest
// or linear filtering.
#pragma once

#include "platform/picture.h"
#include "platform/presentation.h"

namespace plyswap::platform::gui {

class PictureSurface {
public:
    // Needs the window's context to be current.
    void create();
    // A new picture for the texture.
    void upload(const Picture& picture);
    // Clears the surface to black and draws the texture into the viewport.
    void draw(const Viewport& viewport, int surface_width, int surface_height);

private:
    unsigned texture_ = 0;
    bool has_picture_ = false;
};

}  // namespace plyswap::platform::gui
