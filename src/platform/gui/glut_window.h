// The console window on FreeGLUT: a 640 x 400 window titled "Untitled" that
// looks for a newer console picture about sixty times a second, and draws
// and swaps only when there is one, or the window was uncovered, resized or
// changed presentation; snaps back from resizing, steps through the
// full-screen presentations and hands its key events and the close box to
// the program. Runs on the process's first
// thread; `show` and `lock_states` may be called from the display thread.
#pragma once

#include <cstdarg>
#include <functional>

#include "platform/console_window.h"
#include "platform/gui/picture_surface.h"
#include "platform/gui/x11_keys.h"
#include "platform/message_box.h"
#include "platform/picture_exchange.h"
#include "platform/presentation.h"
#include "platform/process_control.h"

namespace plyswap::platform::gui {

class GlutWindow final : public ConsoleWindow {
public:
    struct Handlers {
        std::function<void(const KeyEvent&)> key;  // every key event
        std::function<void()> close;               // the close box
        std::function<bool()> suspended;           // whether Pause holds the program
    };

    GlutWindow(X11Keys& keys, MessageBox& box, ProcessControl& process)
        : keys_(keys), box_(box), process_(process) {}

    void show(const Picture& picture) override;
    LockStates lock_states() override { return keys_.lock_states(); }
    void next_presentation() override;

    // Creates the window and registers the handlers. Ends the process with
    // status 1, saying why on standard error, when the display cannot give
    // the surface.
    void open(Handlers handlers);
    // The event loop; never returns.
    [[noreturn]] void run();

private:
    static void on_display();
    static void on_timer(int);
    static void on_reshape(int width, int height);
    static void on_character(unsigned char code, int, int);
    static void on_character_up(unsigned char code, int, int);
    static void on_special(int key, int, int);
    static void on_special_up(int key, int, int);
    static void on_mouse(int, int, int, int) {}
    static void on_fatal_error(const char*, va_list);

    // Whether a repaint would change anything: a size to undo, or (unless
    // paused) a newer picture or a window that must be drawn again.
    bool repaint_due();
    void repaint();
    void deliver(const KeyEvent& event);
    void poll_own_keys();
    void enter_full_screen();
    void leave_full_screen();

    X11Keys& keys_;
    MessageBox& box_;
    ProcessControl& process_;
    Handlers handlers_;
    PictureExchange exchange_;
    PictureSurface surface_;
    const Picture* shown_ = nullptr;
    Presentation present_ = Presentation::window;
    int width_ = Picture::width;
    int height_ = Picture::height;
    // What the window shows is not the picture on show in its presentation
    // and size: it must be drawn whole at the next repaint.
    bool stale_ = true;
    // Where the display can copy part of the back buffer to the window, the
    // window in its own size shows its pictures that way rather than by
    // swapping: the back buffer keeps the picture on show, so a change of a
    // few rows (the cursor blinking) draws and copies those rows alone. A
    // software renderer pays for every pixel drawn.
    bool copies_to_front_ = false;
    bool back_holds_picture_ = false;
    // Full screen made by resizing the window ourselves, where no window
    // manager takes the request, and where the window stood before.
    bool resized_to_screen_ = false;
    int saved_x_ = 0;
    int saved_y_ = 0;
};

}  // namespace plyswap::platform::gui
