// plyswap_send_close DISPLAY WINDOW: sends WINDOW (a number, such as 0x200001)
// the window manager's delete request, the ClientMessage a close box click
// makes, and waits until the server has it. No window manager runs under the
// tests' X server, so this stands in for one. Exit status 0 when sent, 1 on
// any failure (message on standard error), 2 on wrong arguments.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool x_error_seen = false;

int note_x_error(Display* display, XErrorEvent* event) {
    char text[256];
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "plyswap_send_close: X error: %s\n", text);
    x_error_seen = true;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: plyswap_send_close DISPLAY WINDOW\n", stderr);
        return 2;
    }
    char* end = nullptr;
    const unsigned long window = std::strtoul(argv[2], &end, 0);
    if (end == argv[2] || *end != '\0' || window == 0) {
        std::fprintf(stderr, "plyswap_send_close: not a window id: %s\n", argv[2]);
        return 2;
    }
    Display* display = XOpenDisplay(argv[1]);
    if (display == nullptr) {
        std::fprintf(stderr, "plyswap_send_close: cannot open display %s\n", argv[1]);
        return 1;
    }
    XSetErrorHandler(note_x_error);

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // The round trip makes sure the request reached the server and reports a
    // window that does not exist.
    XSync(display, False);
    XCloseDisplay(display);
    return x_error_seen ? 1 : 0;
}
