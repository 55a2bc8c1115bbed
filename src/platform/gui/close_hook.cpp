#include "platform/gui/close_hook.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

#include <utility>

namespace plyswap::platform::gui {

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// One hook per process: Xlib calls a plain function.
WireToEvent library_conversion = nullptr;
std::function<void()> close_handler;
Atom wm_protocols = None;
Atom wm_delete_window = None;

// Converts a ClientMessage from the wire as before, then drops it when it is
// the close request; False tells Xlib to discard the event.
Bool convert_client_message(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = library_conversion(display, event, wire);
    const XClientMessageEvent& message = event->xclient;
    if (keep && message.message_type == wm_protocols && message.format == 32 &&
        static_cast<Atom>(message.data.l[0]) == wm_delete_window) {
        close_handler();
        return False;
    }
    return keep;
}

}  // namespace

void intercept_close_requests(_XDisplay* display, std::function<void()> on_close) {
    close_handler = std::move(on_close);
    wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    library_conversion = XESetWireToEvent(display, ClientMessage, convert_client_message);
}

}  // namespace plyswap::platform::gui
