// Pictures handed from a writer thread to a reader thread: the reader always
// gets the newest finished picture, whole, and never one being drawn into.
#include "platform/picture_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace plyswap::platform {
namespace {

void fill(Picture& picture, std::uint8_t value) {
    std::fill(picture.rgba.begin(), picture.rgba.end(), value);
}

TEST(PictureExchangeTest, ReaderTakesTheNewestAndKeepsItUntilANewerOne) {
    PictureExchange exchange;
    EXPECT_EQ(exchange.newest(), nullptr);
    fill(exchange.drawing(), 1);
    exchange.publish();
    fill(exchange.drawing(), 2);
    exchange.publish();  // 1 is passed over: only the newest counts
    const Picture* shown = exchange.newest();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->rgba.front(), 2);
    // Drawing the next never touches the one on show.
    fill(exchange.drawing(), 3);
    EXPECT_EQ(exchange.newest(), shown);
    EXPECT_EQ(shown->rgba.back(), 2);
    exchange.publish();
    EXPECT_EQ(exchange.newest()->rgba.front(), 3);
}

TEST(PictureExchangeTest, TwoThreadsNeverSeeAHalfDrawnPicture) {
    PictureExchange exchange;
    // Each picture is filled with its number, so no more than 255 of them.
    constexpr int pictures = 255;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int n = 1; n <= pictures; ++n) {
            fill(exchange.drawing(), static_cast<std::uint8_t>(n));
            exchange.publish();
        }
        done.store(true);
    });
    int last = 0;
    bool whole = true;
    bool in_order = true;
    while (!done.load() || last != pictures) {
        const Picture* shown = exchange.newest();
        if (shown == nullptr) {
            continue;
        }
        const std::uint8_t value = shown->rgba.front();
        whole = whole && std::all_of(shown->rgba.begin(), shown->rgba.end(),
                                     [value](std::uint8_t v) { return v == value; });
        in_order = in_order && value >= last;
        last = value;
    }
    writer.join();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(in_order);
}

}  // namespace
}  // namespace plyswap::platform
