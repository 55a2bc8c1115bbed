// The window manager's close request (the close box) as a call of our own,
// with the window kept. The window library would destroy the window and
// leave its event loop on that request; the hook takes the request off the
// library's display connection before the library sees it.
#pragma once

#include <functional>

struct _XDisplay;

namespace plyswap::platform::gui {

// Installs the hook on `display` (the window library's own connection); the
// requests for any of its windows then call `on_close` on the thread that
// reads that connection, and go no further.
void intercept_close_requests(_XDisplay* display, std::function<void()> on_close);

}  // namespace plyswap::platform::gui
