#include "platform/gui/front_copy.h"

#include <GL/glew.h>
// GLEW first: it must come before any other OpenGL header.
#include <GL/glxew.h>

namespace plyswap::platform::gui {

namespace {

// An X error is fatal unless a handler takes it. While a copy is made, one
// that notes errors of the window's connection stands in; errors of other
// connections go on to the handler it replaced.
Display* guarded_display = nullptr;
bool guarded_error = false;
XErrorHandler previous_handler = nullptr;

int note_error(Display* display, XErrorEvent* error) {
    if (display == guarded_display) {
        guarded_error = true;
        return 0;
    }
    return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

}  // namespace

bool front_copy_offered() {
    return GLXEW_MESA_copy_sub_buffer && glXCopySubBufferMESA != nullptr;
}

bool copy_to_front(int x, int y, int width, int height) {
    Display* display = glXGetCurrentDisplay();
    guarded_display = display;
    guarded_error = false;
    previous_handler = XSetErrorHandler(note_error);
    glXCopySubBufferMESA(display, glXGetCurrentDrawable(), x, y, width, height);
    // Any error comes back while the handler stands.
    XSync(display, False);
    XSetErrorHandler(previous_handler);
    guarded_display = nullptr;
    return !guarded_error;
}

}  // namespace plyswap::platform::gui
