#pragma once
// The editor's pixel tests: the real OpenGL device in a small window under the test display
// (skipped without one), a fresh session, the view and, when asked, an editor world; the
// frame last presented read back. The window's options come back and the session is fresh
// again however a test ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/Options.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "support/SessionHelpers.h"
#include "support/SmallRealWindow.h"
#include "world/World.h"

namespace editortest {

class RealWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        testsupport::useSmallRealWindow();
    }
    void TearDown() override {
        if (world_) World::stopWorld();
        theView = nullptr;
        view_.reset();
        if (fresh_) testsupport::freshSession();
    }

    // The view in a window of the given size (0: the small window's 320 x 240) after a fresh
    // session, with an editor world when asked. Call through ASSERT_NO_FATAL_FAILURE.
    void openView(int width = 0, int height = 0, bool editorWorld = true) {
        if (width > 0) getOptions().screenWidth = width;
        if (height > 0) getOptions().screenHeight = height;
        if (editorWorld) {
            testsupport::freshSession();
            fresh_ = true;
        }
        view_ = std::make_unique<View>();
        ASSERT_TRUE(view_->ready);
        theView = view_.get();
        if (!editorWorld) return;
        startWorld(view_.get(), true);
        world_ = true;
        ASSERT_NE(currentWorld, nullptr);
    }

    // The frame last presented, colours without alpha, and its size checked.
    struct Frame {
        std::vector<uint32_t> argb;
        int width = 0, height = 0;
        uint32_t pixel(int x, int y) const { return argb[static_cast<size_t>(y) * width + x] & 0xFFFFFFu; }
    };
    Frame presented(int width, int height) const {
        Frame f;
        EXPECT_TRUE(view_->device->readPresentedFrame(f.argb, f.width, f.height));
        EXPECT_EQ(f.width, width);
        EXPECT_EQ(f.height, height);
        f.argb.resize(static_cast<size_t>(width) * height);
        f.width = width;
        f.height = height;
        return f;
    }

    View& view() { return *view_; }

private:
    testsupport::KeepWindowOptions keepOptions_;
    std::unique_ptr<View> view_;
    bool world_ = false, fresh_ = false;
};

} // namespace editortest
