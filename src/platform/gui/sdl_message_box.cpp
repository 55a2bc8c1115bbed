#include "platform/gui/sdl_message_box.h"

#include <SDL2/SDL.h>

namespace plyswap::platform::gui {

BoxAnswer SdlMessageBox::show(const std::string& caption, const std::string& text,
                              BoxButtons buttons) {
    // Enter answers with the first button. OK also answers Escape; a Yes/No
    // box has no Escape answer.
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
         static_cast<int>(BoxAnswer::ok), "OK"},
    };
    const SDL_MessageBoxButtonData yes_no[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(BoxAnswer::yes), "Yes"},
        {0, static_cast<int>(BoxAnswer::no), "No"},
    };
    const bool asks = buttons == BoxButtons::yes_no;
    const SDL_MessageBoxData box{
        SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
        nullptr,  // no owner window
        caption.c_str(),
        text.c_str(),
        asks ? 2 : 1,
        asks ? yes_no : ok,
        nullptr,
    };
    for (;;) {
        int pressed = -1;
        if (SDL_ShowMessageBox(&box, &pressed) != 0) {
            return BoxAnswer::failed;
        }
        if (pressed >= 0) {
            return static_cast<BoxAnswer>(pressed);
        }
        // Closed without a button: an OK box is answered by that; a Yes/No
        // question is asked again, as it cannot be dismissed unanswered.
        if (!asks) {
            return BoxAnswer::ok;
        }
    }
}

}  // namespace plyswap::platform::gui
