// The font scale a window size and the options' text size give: it grows with both, and
// at every position of the text-size slider the tallest and widest screens (laid out in
// pixels at scale 1: 700 down, 1024 across) still fit the window.
#include <gtest/gtest.h>

#include "graphics/View.h"

namespace {

TEST(FontScale, EveryTextSizeOfTheSliderFitsTheWindowAndEachStepIsNoSmaller) {
    struct Window {
        int width, height;
    };
    // The window sizes the game offers (1024 x 768 and larger) and the tests' window.
    const Window windows[] = {{1280, 720}, {1024, 768}, {1920, 1080}, {1366, 768}, {1600, 900}, {2560, 1440}};
    for (const Window& w : windows) {
        SCOPED_TRACE(std::to_string(w.width) + " x " + std::to_string(w.height));
        float before = 0.0f;
        // The slider's positions 0 to 101 (its end), a text size of a hundredth each.
        for (int position = 0; position <= 101; ++position) {
            const float scale = View::fontScaleFor(w.width, w.height, position * 0.01);
            EXPECT_LE(scale * 700.0f, w.height + 0.01f) << position;
            EXPECT_LE(scale * 1024.0f, w.width + 0.01f) << position;
            EXPECT_GE(scale, before) << position;
            before = scale;
        }
    }
}

TEST(FontScale, TheMiddleKeepsItsScaleWhereItFitsAndTheEndIsLarger) {
    // Where the window has the room, the middle of the slider gives the scale it always
    // gave, and the slider's end a larger one.
    const struct {
        int width, height;
        float middle;
    } cases[] = {{1280, 720, 0.9625f}, {1920, 1080, 1.24375f}, {1024, 768, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_NEAR(View::fontScaleFor(c.width, c.height, 0.5), c.middle, 1e-5);
        EXPECT_GE(View::fontScaleFor(c.width, c.height, 1.01), View::fontScaleFor(c.width, c.height, 0.5));
        EXPECT_LT(View::fontScaleFor(c.width, c.height, 0.0), View::fontScaleFor(c.width, c.height, 0.5));
    }
    EXPECT_GT(View::fontScaleFor(1280, 720, 1.01), View::fontScaleFor(1280, 720, 0.5) + 0.05f);
    EXPECT_GT(View::fontScaleFor(1920, 1080, 1.01), View::fontScaleFor(1920, 1080, 0.5) + 0.2f);
    // A window smaller than the screens were laid out for keeps the middle's scale above it.
    EXPECT_FLOAT_EQ(View::fontScaleFor(800, 600, 1.01), View::fontScaleFor(800, 600, 0.5));
    EXPECT_LT(View::fontScaleFor(800, 600, 0.2), View::fontScaleFor(800, 600, 0.5));
}

} // namespace
