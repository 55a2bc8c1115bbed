#include "platform/gui/x11_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace plyswap::platform::gui {

namespace {

// The keyboard's indicator of this name, or -1 when it has none.
int indicator_index(Display* display, const char* name) {
    int index = -1;
    Bool on = False;
    const Atom atom = XInternAtom(display, name, False);
    if (!XkbGetNamedIndicator(display, atom, &index, &on, nullptr, nullptr)) {
        return -1;
    }
    return index;
}

bool lit(unsigned state, int index) {
    return index >= 0 && ((state >> index) & 1U) != 0;
}

Modifiers modifiers_in(unsigned state) {
    return {(state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0};
}

}  // namespace

X11Keys::X11Keys() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        return;
    }
    caps_index_ = indicator_index(display_, "Caps Lock");
    num_index_ = indicator_index(display_, "Num Lock");
    scroll_index_ = indicator_index(display_, "Scroll Lock");
    XkbStateRec state{};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) == Success) {
        start_modifiers_ = modifiers_in(state.mods);
    }
    // Asking the server for the lights every tick would cost a round trip
    // (and a wake of the window thread) 60 times a second; a notice of each
    // change comes in the event stream instead, after the key that made it.
    // Selected before the first reading, so no change falls in between.
    int opcode = 0;
    int error_base = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    lights_by_notice_ =
        XkbQueryExtension(display_, &opcode, &xkb_event_base_, &error_base, &major, &minor) &&
        XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbIndicatorStateNotify,
                              XkbAllIndicatorsMask, XkbAllIndicatorsMask);
    unsigned lights = 0;
    if (read_lights(lights)) {
        publish(lights);
    }
    scroll_pressed_state_ = scroll_lock_.load();
}

X11Keys::~X11Keys() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

LockStates X11Keys::lock_states() const {
    return {caps_lock_.load(), num_lock_.load(), scroll_lock_.load()};
}

void X11Keys::watch(unsigned long window) {
    if (display_ == nullptr) {
        return;
    }
    // Key events go to every connection that asks for them, so this one sees
    // them next to the window library's own.
    XSelectInput(display_, window, KeyPressMask | KeyReleaseMask | ExposureMask);
    XFlush(display_);
}

void X11Keys::poll(const std::function<void(const KeyEvent&)>& deliver) {
    if (display_ == nullptr) {
        return;
    }
    // Without notices the lights are asked for: the server answers after
    // sending every event that came before the question, so those presses
    // are queued here once the lights are known.
    unsigned lights = 0;
    bool lights_known = !lights_by_notice_ && read_lights(lights);
    while (XPending(display_) > 0) {
        XkbEvent notice;
        XNextEvent(display_, &notice.core);
        const XEvent& event = notice.core;
        if (lights_by_notice_ && event.type == xkb_event_base_) {
            if (notice.any.xkb_type == XkbIndicatorStateNotify) {
                lights = notice.indicators.state;
                lights_known = true;
            }
            continue;
        }
        if (event.type == Expose) {
            exposed_ = true;
            continue;
        }
        if (event.type != KeyPress) {
            continue;
        }
        const KeySym key = XkbKeycodeToKeysym(display_, event.xkey.keycode, 0, 0);
        const bool ctrl = (event.xkey.state & ControlMask) != 0;
        if (key == XK_Break || (key == XK_Pause && ctrl)) {
            // Ctrl+Pause is the Break key.
            deliver(KeyEvent::special(SpecialKey::break_key));
        } else if (key == XK_Pause) {
            deliver(KeyEvent::special(SpecialKey::pause));
        } else if (key == XK_Num_Lock) {
            deliver(KeyEvent::special(SpecialKey::num_lock).with(modifiers_in(event.xkey.state)));
        } else if (key == XK_Scroll_Lock) {
            scroll_pressed_state_ = !scroll_pressed_state_;
        }
    }
    if (lights_known) {
        publish(lights);
    }
}

bool X11Keys::take_exposed() {
    const bool exposed = exposed_;
    exposed_ = false;
    return exposed;
}

bool X11Keys::read_lights(unsigned& state) {
    return XkbGetIndicatorState(display_, XkbUseCoreKbd, &state) == Success;
}

void X11Keys::publish(unsigned state) {
    caps_lock_.store(lit(state, caps_index_));
    num_lock_.store(lit(state, num_index_));
    scroll_light_seen_ = scroll_light_seen_ || lit(state, scroll_index_);
    scroll_lock_.store(scroll_light_seen_ ? lit(state, scroll_index_) : scroll_pressed_state_);
}

}  // namespace plyswap::platform::gui
