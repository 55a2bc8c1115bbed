// The console picture: 640 x 400 pixels, four bytes each (red, green, blue,
// alpha), rows from the top. What the display thread renders and the window
// shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plyswap::platform {

struct Picture {
    static constexpr int width = 640;
    static constexpr int height = 400;
    static constexpr std::size_t pixel_bytes = 4;

    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(width * height * pixel_bytes, 0);

    std::uint8_t* pixel(int x, int y) { return &rgba[(std::size_t(y) * width + x) * pixel_bytes]; }
    const std::uint8_t* pixel(int x, int y) const {
        return &rgba[(std::size_t(y) * width + x) * pixel_bytes];
    }
};

}  // namespace plyswap::platform
