// Hands finished pictures from one thread (the display thread) to another
// (the window thread) without either waiting: three pictures, one being
// drawn, one on show and one in between. The writer draws into its own,
// then swaps it with the one in between; the reader, when a newer one waits
// there, swaps its own for it. A picture on show is never drawn into.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/picture.h"

namespace plyswap::platform {

class PictureExchange {
public:
    // Writer: the picture to draw into next. Its content is whatever an
    // older picture left there.
    Picture& drawing() { return slots_[drawing_]; }
    // Writer: the picture drawn is finished; it becomes the newest.
    void publish();

    // Reader: the newest finished picture, taken over for showing; null
    // before the first one is published.
    const Picture* newest();
    // Reader: whether a picture newer than the one taken last waits.
    bool has_newer() const { return (between_.load() & fresh) != 0; }

private:
    // The slot in between, with a mark that it holds a picture the reader
    // has not taken yet.
    static constexpr std::uint8_t fresh = 4;

    std::array<Picture, 3> slots_;
    std::uint8_t drawing_ = 0;              // writer's own
    std::atomic<std::uint8_t> between_{1};  // slot index, | fresh when new
    std::uint8_t showing_ = 2;              // reader's own
    bool any_shown_ = false;                // reader's own
};

}  // namespace plyswap::platform
