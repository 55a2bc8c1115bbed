/*
 * Works out everything from the mode passed in and keeps no state between calls: one function
 * gives the next mode in a closed cycle, the others tell what a mode means for the window and
 * where the picture lands.
 */
#include "platform/presentation.h"

#include "platform/picture.h"

namespace plyswap::platform {

Presentation next_presentation(Presentation present) {
    switch (present) {
        case Presentation::window:
            return Presentation::stretched;
        case Presentation::stretched:
            return Presentation::stretched_smoothed;
        case Presentation::stretched_smoothed:
            return Presentation::proportional;
        case Presentation::proportional:
            return Presentation::proportional_smoothed;
        case Presentation::proportional_smoothed:
            return Presentation::window;
    }
    // Reached only by a value outside the enumeration, which falls back to the plain window.
    return Presentation::window;
}

bool is_full_screen(Presentation present) {
    return present != Presentation::window;
}

Viewport viewport_for(Presentation present, int surface_width, int surface_height) {
    const bool smoothed = present == Presentation::stretched_smoothed ||
                          present == Presentation::proportional_smoothed;
    switch (present) {
        case Presentation::window:
            // Never scaled: 1:1 at the top-left corner.
            return {0, 0, Picture::width, Picture::height, false};
        case Presentation::stretched:
        case Presentation::stretched_smoothed:
            return {0, 0, surface_width, surface_height, smoothed};
        case Presentation::proportional:
        case Presentation::proportional_smoothed:
            break;
    }
    // The largest 8:5 rectangle: as wide as the surface when the surface is
    // taller than 8:5, else as high.
    int width = surface_width;
    // Multiplied before dividing, since 400 / 640 in whole numbers is 0. A 1920 x 1080 surface
    // gives a height of 1200, which is too much, so the height becomes 1080 and the width 1080 *
    // 640 / 400 = 1728.
    int height = surface_width * Picture::height / Picture::width;
    if (height > surface_height) {
        height = surface_height;
        width = surface_height * Picture::width / Picture::height;
    }
    // The space left over is halved: at 1920 x 1080, x is (1920 - 1728) / 2 = 96 and y is 0.
    return {(surface_width - width) / 2, (surface_height - height) / 2, width, height, smoothed};
}

}  // namespace plyswap::platform
