// Showing part of the window's back buffer without swapping buffers, where
// the display offers it (GLX_MESA_copy_sub_buffer). The back buffer then
// keeps what it holds, so the next picture may draw only what changed.
#pragma once

namespace plyswap::platform::gui {

// Whether the current context's display offers the copy. Needs GLEW loaded.
bool front_copy_offered();

// Copies the rectangle (x, y from the bottom left, in pixels) of the current
// drawable's back buffer to the window. False when the display refused it,
// as it does when the window no longer has the size the buffer was drawn
// at; the window has not been changed then.
bool copy_to_front(int x, int y, int width, int height);

}  // namespace plyswap::platform::gui
