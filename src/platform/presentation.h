// The five ways the window presents the console picture, stepped through by
// Alt+Enter, and where the picture goes on the window's surface in each.
#pragma once

namespace plyswap::platform {

enum class Presentation {
    window,                 // the 640 x 400 window, 1:1
    stretched,              // full screen, the picture scaled to all of it
    stretched_smoothed,     // the same with linear filtering
    proportional,           // full screen, largest 8:5 size, centred, black around
    proportional_smoothed,  // the same with linear filtering
};

Presentation next_presentation(Presentation present);
bool is_full_screen(Presentation present);

// A rectangle on the surface, from its top-left corner, and whether the
// picture is filtered linearly into it (else nearest pixel).
struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool smoothed = false;
    bool operator==(const Viewport&) const = default;
};

// Where the picture goes on a surface of this size.
Viewport viewport_for(Presentation present, int surface_width, int surface_height);

}  // namespace plyswap::platform
