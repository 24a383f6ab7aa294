#pragma once
// Shared set-ups of the game's global state for tests.

namespace testsupport {

// Makes "mainmod" (below the current working folder) the active mod, installed, and
// indexes its files.
void activateMainModForTests();

// The next View opens a real window (not the scripted one): windowed, `width` x `height`
// pixels. For pixel tests under Xvfb.
void useSmallWindowForTests(int width, int height);

} // namespace testsupport
