/*
 * Sets the game's global mod and window options for tests.
 */
#include "support/TestMods.h"

#include <optional>

#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "graphics/View.h"

namespace testsupport {

void activateMainModForTests() {
    ModInfo mod;
    mod.isMainMod = true;
    mod.isInstalled = true;
    mod.name = "mainmod";
    mod.folder = "mainmod";
    // The mod is initialized before its file index is built.
    getModConfig().initializeMod(mod);
    getModConfig().buildFileIndex();
}

void useSmallWindowForTests(int width, int height) {
    // Passing nullopt turns the scripted view off, so the next View opens a real window.
    useScriptedViewForTests(std::nullopt);
    getOptions().windowed = true;
    getOptions().fullscreenWindowed = false;
    getOptions().screenWidth = width;
    getOptions().screenHeight = height;
}

} // namespace testsupport
