#pragma once
// The pixel tests' window: the real device (not the scripted view) in a 320 x 240 window
// with half-size fonts. Call before making the View.
#include <cstdint>
#include <optional>

#include "engine/Options.h"
#include "graphics/View.h"

namespace testsupport {

inline void useSmallRealWindow() {
    useScriptedViewForTests(std::nullopt);
    Options& options = getOptions();
    options.windowed = true;
    options.fullscreenWindowed = false;
    options.screenWidth = 320;
    options.screenHeight = 240;
    options.fontScale = 0.5;
}

// Puts the window's options back when it goes, however a test ends: a later view would
// otherwise open at the size a test chose.
struct KeepWindowOptions {
    bool windowed = getOptions().windowed;
    int32_t width = getOptions().screenWidth;
    int32_t height = getOptions().screenHeight;
    ~KeepWindowOptions() {
        getOptions().windowed = windowed;
        getOptions().screenWidth = width;
        getOptions().screenHeight = height;
    }
};

} // namespace testsupport
