/*
 * Turns the special-key numbers that FreeGLUT reports into the console's SpecialKey values, for
 * both the presses and the releases GlutWindow hands on, by an offset for the function keys and a
 * switch for the others.
 */
#include "platform/gui/glut_keys.h"

#include <GL/freeglut.h>

namespace plyswap::platform::gui {

SpecialKey special_key_from_glut(int key) {
    if (key >= GLUT_KEY_F1 && key <= GLUT_KEY_F12) {
        // Needs f1 to f12 to be consecutive in SpecialKey, as they are in GLUT: F3 is GLUT_KEY_F1
        // + 2, so it gives the value two after f1.
        return static_cast<SpecialKey>(static_cast<int>(SpecialKey::f1) + key - GLUT_KEY_F1);
    }
    switch (key) {
        case GLUT_KEY_LEFT:
            return SpecialKey::left;
        case GLUT_KEY_RIGHT:
            return SpecialKey::right;
        case GLUT_KEY_UP:
            return SpecialKey::up;
        case GLUT_KEY_DOWN:
            return SpecialKey::down;
        case GLUT_KEY_HOME:
            return SpecialKey::home;
        case GLUT_KEY_END:
            return SpecialKey::end;
        case GLUT_KEY_PAGE_UP:
            return SpecialKey::page_up;
        case GLUT_KEY_PAGE_DOWN:
            return SpecialKey::page_down;
        case GLUT_KEY_INSERT:
            return SpecialKey::insert;
        case GLUT_KEY_DELETE:
            return SpecialKey::delete_key;
        case GLUT_KEY_SHIFT_L:
        case GLUT_KEY_SHIFT_R:
            return SpecialKey::shift;
        case GLUT_KEY_CTRL_L:
        case GLUT_KEY_CTRL_R:
            return SpecialKey::ctrl;
        case GLUT_KEY_ALT_L:
        case GLUT_KEY_ALT_R:
            return SpecialKey::alt;
        // A Num Lock release would end here too, since on_special holds back only the press.
        default:
            // The keypad's centre key and the like: they type nothing, but
            // still end a pause. (Num Lock comes through our X11 layer.)
            return SpecialKey::other;
    }
}

}  // namespace plyswap::platform::gui
