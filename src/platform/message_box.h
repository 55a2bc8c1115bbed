// The narrow message-box interface: a modal box with a caption, a text and
// either an OK button or Yes and No buttons. The real box comes with the
// window; tests script the answers.
#pragma once

#include <string>

namespace plyswap::platform {

enum class BoxButtons { ok, yes_no };

// The button pressed, with the values the dialogs have always used.
// `failed` is the answer of a box that could not be shown.
enum class BoxAnswer : int { failed = 0, ok = 1, yes = 6, no = 7 };

class MessageBox {
public:
    virtual ~MessageBox() = default;
    // Shows a system-modal box with no owner window and waits for the answer.
    virtual BoxAnswer show(const std::string& caption, const std::string& text,
                           BoxButtons buttons) = 0;
};

}  // namespace plyswap::platform
