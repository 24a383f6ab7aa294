#pragma once
// Real sounds for the tests of the engine's callers: the sound engine opened on a device
// without output (its decoder thread runs, nothing is heard, and since nothing pulls the
// mixer a sound plays until it is stopped), and sound names made playable by definitions
// over in-memory Ogg samples of one tone (encoded once per build by tools/make_test_tone).
#include <string>
#include <vector>

namespace testsupport {

// Opens the engine when it has no device, frees every playing sound, and gives each name
// without a definition one over its own 6.5-second sample (so distance never culls it) (bus "ingame" unless given).
void playableSoundsForTests(const std::vector<std::string>& names, const std::string& bus = "ingame");

// Runs `updates` engine updates (0.25 s each, listener at 0, 0): starts the sounds whose
// first block is in, and removes stopped ones (a stop takes effect within two updates).
void updateSoundsForTests(int updates = 3);

} // namespace testsupport
