#pragma once
// The pixel tests' window: the real device (not the scripted view) in a 320 x 240 window
// with half-size fonts. Call before making the View.
#include <cstdint>
#include <optional>

#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "world/World.h"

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

// The real view in a window of the given size (useSmallRealWindow's settings otherwise) as
// theView, cleared again however the test ends. Keep the window's options with
// KeepWindowOptions around it.
struct RealWindowOfSize {
    RealWindowOfSize(int width, int height) {
        useSmallRealWindow();
        getOptions().screenWidth = width;
        getOptions().screenHeight = height;
    }
};
struct RealViewOfSize : private RealWindowOfSize {
    View view;
    RealViewOfSize(int width, int height) : RealWindowOfSize(width, height) { theView = &view; }
    ~RealViewOfSize() { theView = nullptr; }
    RealViewOfSize(const RealViewOfSize&) = delete;
    RealViewOfSize& operator=(const RealViewOfSize&) = delete;
};

// The GUI pixel tests' stage, made after useSmallRealWindow: the real view as theView and,
// once it is ready, a World of size 120 as the current world. Both go, the world first,
// however the test ends.
struct SmallWindowWorld {
    View view;
    World* world = nullptr;
    SmallWindowWorld() {
        theView = &view;
        if (!view.ready) return;
        getModConfig().worldSize = 120.0;
        world = new World(&view, false);
        currentWorld = world;
    }
    ~SmallWindowWorld() {
        currentWorld = nullptr;
        delete world;
        theView = nullptr;
    }
    SmallWindowWorld(const SmallWindowWorld&) = delete;
    SmallWindowWorld& operator=(const SmallWindowWorld&) = delete;
};

} // namespace testsupport
