#include "platform/gui/glut_window.h"

#include <GL/glew.h>
// GLEW first: it must come before any other OpenGL header.
#include <GL/freeglut.h>
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/gui/close_hook.h"
#include "platform/gui/front_copy.h"
#include "platform/gui/glut_keys.h"

namespace plyswap::platform::gui {

namespace {

constexpr unsigned first_repaint_ms = 8;
constexpr unsigned repaint_pause_ms = 4;
constexpr unsigned repaint_interval_ms = 12;  // 1000 / 60 cut to 16, less the pause
constexpr int no_status = 1;                  // the exit status without a surface

// FreeGLUT calls plain functions: the one window of the process.
GlutWindow* the_window = nullptr;

Modifiers present_modifiers() {
    const int held = glutGetModifiers();
    return {(held & GLUT_ACTIVE_SHIFT) != 0, (held & GLUT_ACTIVE_CTRL) != 0,
            (held & GLUT_ACTIVE_ALT) != 0};
}

}  // namespace

void GlutWindow::show(const Picture& picture) {
    Picture& next = exchange_.drawing();
    std::copy(picture.rgba.begin(), picture.rgba.end(), next.rgba.begin());
    exchange_.publish();
}

void GlutWindow::open(Handlers handlers) {
    handlers_ = std::move(handlers);
    the_window = this;
    // Any fatal error of the library before the window stands means the
    // display cannot give the surface.
    glutInitErrorFunc(on_fatal_error);
    int argc = 1;
    char name[] = "plyswap";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) {
        std::fputs("plyswap: the X display offers no double-buffered OpenGL window\n", stderr);
        process_.exit_process(no_status);
    }
    glutInitWindowSize(Picture::width, Picture::height);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutCreateWindow("Untitled");

    const GLenum loaded = glewInit();
    if (loaded != GLEW_OK) {
        box_.show("Alert", reinterpret_cast<const char*>(glewGetErrorString(loaded)),
                  BoxButtons::ok);
    }
    copies_to_front_ = loaded == GLEW_OK && front_copy_offered();
    surface_.create();
    intercept_close_requests(glXGetCurrentDisplay(), [this] { handlers_.close(); });
    keys_.watch(glXGetCurrentDrawable());

    glutDisplayFunc(on_display);
    glutTimerFunc(first_repaint_ms, on_timer, 0);
    glutKeyboardFunc(on_character);
    glutKeyboardUpFunc(on_character_up);
    glutSpecialFunc(on_special);
    glutSpecialUpFunc(on_special_up);
    glutMouseFunc(on_mouse);
    glutReshapeFunc(on_reshape);
}

void GlutWindow::run() {
    for (;;) {
        glutMainLoop();  // returns only if the window went away after all
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void GlutWindow::on_fatal_error(const char* format, va_list arguments) {
    std::fputs("plyswap: no window on the X display: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    the_window->process_.exit_process(no_status);
}

void GlutWindow::on_display() {
    the_window->repaint();
}

void GlutWindow::on_timer(int) {
    // The repaint request: a pause, then the next request 12 ms later. Our
    // own keys and the lock lights are read here, once a tick, for the
    // display thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(repaint_pause_ms));
    the_window->poll_own_keys();
    // A repaint that would leave everything as it is is not asked for.
    if (the_window->repaint_due()) {
        glutPostRedisplay();
    }
    glutTimerFunc(repaint_interval_ms, on_timer, 0);
}

void GlutWindow::on_reshape(int width, int height) {
    the_window->width_ = width;
    the_window->height_ = height;
    the_window->stale_ = true;
}

void GlutWindow::on_character(unsigned char code, int, int) {
    the_window->deliver(KeyEvent::character(code).with(present_modifiers()));
}

void GlutWindow::on_character_up(unsigned char, int, int) {
    // A key-up only brings the modifier state up to date.
    the_window->deliver(KeyEvent::up(SpecialKey::other).with(present_modifiers()));
}

void GlutWindow::on_special(int key, int, int) {
    if (key == GLUT_KEY_NUM_LOCK) {
        // Our X11 layer reports this press, with the modifiers it came with.
        the_window->poll_own_keys();
        return;
    }
    the_window->deliver(KeyEvent::special(special_key_from_glut(key)).with(present_modifiers()));
}

void GlutWindow::on_special_up(int key, int, int) {
    the_window->deliver(KeyEvent::up(special_key_from_glut(key)).with(present_modifiers()));
}

void GlutWindow::deliver(const KeyEvent& event) {
    // A Pause or Break pressed before this key comes first.
    poll_own_keys();
    handlers_.key(event);
}

void GlutWindow::poll_own_keys() {
    keys_.poll([this](const KeyEvent& event) { handlers_.key(event); });
}

bool GlutWindow::repaint_due() {
    if (keys_.take_exposed()) {
        stale_ = true;
    }
    const bool resized =
        !is_full_screen(present_) && (width_ != Picture::width || height_ != Picture::height);
    return resized || (!handlers_.suspended() && (stale_ || exchange_.has_newer()));
}

void GlutWindow::repaint() {
    if (!is_full_screen(present_) && (width_ != Picture::width || height_ != Picture::height)) {
        glutReshapeWindow(Picture::width, Picture::height);  // a size change is undone
    }
    // While paused the window keeps what it showed when the pause began.
    if (handlers_.suspended()) {
        return;
    }
    const Picture* newest = exchange_.newest();
    std::optional<RowBand> changed;
    if (newest != nullptr && newest != shown_) {
        shown_ = newest;
        changed = surface_.upload(*newest);
    }
    // The same picture, in the same place, is on show already: an idle
    // window neither draws nor shows anything.
    if (!stale_ && !changed) {
        return;
    }
    const Viewport viewport = viewport_for(present_, width_, height_);
    const bool one_to_one = width_ == Picture::width && height_ == Picture::height &&
                            viewport == Viewport{0, 0, width_, height_};
    if (copies_to_front_ && one_to_one) {
        if (back_holds_picture_ && !stale_) {
            surface_.draw_rows(*changed, viewport, width_, height_);
            back_holds_picture_ =
                copy_to_front(0, height_ - changed->end, width_, changed->end - changed->first);
        } else {
            surface_.draw(viewport, width_, height_);
            back_holds_picture_ = copy_to_front(0, 0, width_, height_);
        }
        // A refused copy showed nothing: the next repaint draws it all.
        stale_ = !back_holds_picture_;
        return;
    }
    surface_.draw(viewport, width_, height_);
    glutSwapBuffers();
    back_holds_picture_ = false;
    stale_ = false;
}

void GlutWindow::next_presentation() {
    const Presentation next = platform::next_presentation(present_);
    if (!is_full_screen(present_) && is_full_screen(next)) {
        enter_full_screen();
    } else if (is_full_screen(present_) && !is_full_screen(next)) {
        leave_full_screen();
    }
    present_ = next;
    stale_ = true;
}

void GlutWindow::enter_full_screen() {
    glutFullScreen();
    if (glutGet(GLUT_FULL_SCREEN)) {
        return;
    }
    // No window manager took the request: cover the screen ourselves.
    resized_to_screen_ = true;
    saved_x_ = glutGet(GLUT_WINDOW_X);
    saved_y_ = glutGet(GLUT_WINDOW_Y);
    glutPositionWindow(0, 0);
    glutReshapeWindow(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
}

void GlutWindow::leave_full_screen() {
    if (resized_to_screen_) {
        resized_to_screen_ = false;
        glutPositionWindow(saved_x_, saved_y_);
    } else {
        glutLeaveFullScreen();
    }
    glutReshapeWindow(Picture::width, Picture::height);
}

}  // namespace plyswap::platform::gui
