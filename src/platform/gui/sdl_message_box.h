// The message box on SDL2: its own top-level window, shown and answered on
// the calling thread while the console window goes on being drawn on its own.
#pragma once

#include "platform/message_box.h"

namespace plyswap::platform::gui {

class SdlMessageBox final : public MessageBox {
public:
    BoxAnswer show(const std::string& caption, const std::string& text,
                   BoxButtons buttons) override;
};

}  // namespace plyswap::platform::gui
