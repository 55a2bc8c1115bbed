// The presentation cycle and where the picture goes on the surface.
#include "platform/presentation.h"

#include <gtest/gtest.h>

namespace plyswap::platform {
namespace {

TEST(PresentationTest, AltEnterCyclesThroughFiveBackToTheWindow) {
    Presentation present = Presentation::window;
    const Presentation expected[] = {Presentation::stretched, Presentation::stretched_smoothed,
                                     Presentation::proportional,
                                     Presentation::proportional_smoothed, Presentation::window};
    for (const Presentation want : expected) {
        present = next_presentation(present);
        EXPECT_EQ(present, want);
        EXPECT_EQ(is_full_screen(present), want != Presentation::window);
    }
}

TEST(PresentationTest, ViewportsForEachPresentation) {
    struct Case {
        Presentation present;
        int width, height;
        Viewport want;
    };
    const Case cases[] = {
        {Presentation::window, 640, 400, {0, 0, 640, 400, false}},
        {Presentation::stretched, 1280, 1024, {0, 0, 1280, 1024, false}},
        {Presentation::stretched_smoothed, 1920, 1080, {0, 0, 1920, 1080, true}},
        // Taller than 8:5: full width, centred vertically.
        {Presentation::proportional, 1280, 1024, {0, 112, 1280, 800, false}},
        // Wider than 8:5: full height, centred horizontally.
        {Presentation::proportional_smoothed, 1920, 1080, {96, 0, 1728, 1080, true}},
        // Exactly 8:5 fills the screen.
        {Presentation::proportional, 1680, 1050, {0, 0, 1680, 1050, false}},
        // Odd remainders: the extra pixel goes below and to the right.
        {Presentation::proportional, 1001, 500, {100, 0, 800, 500, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.present) << " " << c.width << "x" << c.height);
        EXPECT_EQ(viewport_for(c.present, c.width, c.height), c.want);
    }
}

}  // namespace
}  // namespace plyswap::platform
