// plyswap_replaced_box NAME COUNT: a stand-in for the program's message
// boxes that is replaced the moment it is answered. It shows a 200 x 112 box
// named NAME with two buttons in a row, answered by Return or by a click on
// a button; for each answer it prints "box K: Return" or "box K: button B"
// (B = 0 for the left one) on its own line, and then, until COUNT boxes have
// been answered, destroys the box and makes the next in its place, of the
// same name and the same window id: what a box shown by a new process can
// get by chance, made certain here. Ends with status 0 after the last box's
// answer, 1 when the display cannot be used, 2 on wrong arguments.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int box_x = 540;
constexpr int box_y = 304;
constexpr int box_width = 200;
constexpr int box_height = 112;
constexpr int button_y = 76;
constexpr int button_width = 60;
constexpr int button_height = 24;
constexpr int button_x[2] = {20, 120};
constexpr xcb_keysym_t return_keysym = 0xff0d;

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// The keycode giving Return without a modifier, or 0.
xcb_keycode_t return_keycode(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const Owned<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr),
        &std::free);
    if (!mapping) {
        return 0;
    }
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    for (int code = 0; code < count; ++code) {
        if (keysyms[code * mapping->keysyms_per_keycode] == return_keysym) {
            return static_cast<xcb_keycode_t>(setup->min_keycode + code);
        }
    }
    return 0;
}

// The button at (x, y) of the box, or -1.
int button_at(int x, int y) {
    for (int b = 0; b < 2; ++b) {
        if (x >= button_x[b] && x < button_x[b] + button_width && y >= button_y &&
            y < button_y + button_height) {
            return b;
        }
    }
    return -1;
}

void make_box(xcb_connection_t* connection, const xcb_screen_t* screen, xcb_window_t id,
              const char* name) {
    const uint32_t values[] = {screen->white_pixel,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS |
                                   XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
                                   XCB_EVENT_MASK_BUTTON_RELEASE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, screen->root, box_x, box_y, box_width,
                      box_height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(std::strlen(name)), name);
    xcb_map_window(connection, id);
    xcb_flush(connection);
}

void draw_buttons(xcb_connection_t* connection, xcb_window_t id, xcb_gcontext_t ink) {
    const xcb_rectangle_t buttons[] = {
        {static_cast<int16_t>(button_x[0]), button_y, button_width, button_height},
        {static_cast<int16_t>(button_x[1]), button_y, button_width, button_height},
    };
    xcb_poly_fill_rectangle(connection, id, ink, 2, buttons);
    xcb_flush(connection);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: plyswap_replaced_box NAME COUNT\n", stderr);
        return 2;
    }
    const char* name = argv[1];
    char* end = nullptr;
    const long count = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || count < 1) {
        std::fprintf(stderr, "plyswap_replaced_box: not a count of boxes: %s\n", argv[2]);
        return 2;
    }
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(connection)) {
        std::fputs("plyswap_replaced_box: cannot open the display\n", stderr);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen_number; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_screen_t* screen = screens.data;
    const xcb_keycode_t return_code = return_keycode(connection);
    const xcb_window_t id = xcb_generate_id(connection);
    const xcb_gcontext_t ink = xcb_generate_id(connection);
    const uint32_t black[] = {screen->black_pixel};
    xcb_create_gc(connection, ink, screen->root, XCB_GC_FOREGROUND, black);

    long box = 1;
    make_box(connection, screen, id, name);
    bool return_down = false;
    int button_down = -1;
    while (xcb_generic_event_t* raw = xcb_wait_for_event(connection)) {
        const Owned<xcb_generic_event_t> event(raw, &std::free);
        char answer[64] = "";
        switch (event->response_type & 0x7f) {
            case XCB_EXPOSE:
                draw_buttons(connection, id, ink);
                break;
            case XCB_KEY_PRESS:
                return_down = reinterpret_cast<xcb_key_press_event_t*>(raw)->detail == return_code;
                break;
            case XCB_KEY_RELEASE:
                if (return_down &&
                    reinterpret_cast<xcb_key_release_event_t*>(raw)->detail == return_code) {
                    std::snprintf(answer, sizeof answer, "Return");
                }
                return_down = false;
                break;
            case XCB_BUTTON_PRESS: {
                const auto* press = reinterpret_cast<xcb_button_press_event_t*>(raw);
                button_down = press->detail == 1 ? button_at(press->event_x, press->event_y) : -1;
                break;
            }
            case XCB_BUTTON_RELEASE: {
                const auto* release = reinterpret_cast<xcb_button_release_event_t*>(raw);
                if (release->detail == 1 && button_down >= 0 &&
                    button_at(release->event_x, release->event_y) == button_down) {
                    std::snprintf(answer, sizeof answer, "button %d", button_down);
                }
                button_down = -1;
                break;
            }
            default:
                break;
        }
        if (answer[0] == '\0') {
            continue;
        }
        std::printf("box %ld: %s\n", box, answer);
        std::fflush(stdout);
        // The next box takes the same id: the server frees it with the
        // window, and takes this connection's requests in order.
        xcb_destroy_window(connection, id);
        if (box == count) {
            xcb_flush(connection);
            xcb_disconnect(connection);
            return 0;
        }
        ++box;
        return_down = false;
        button_down = -1;
        make_box(connection, screen, id, name);
    }
    std::fputs("plyswap_replaced_box: the display's connection ended\n", stderr);
    return 1;
}
