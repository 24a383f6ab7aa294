#pragma once
// Sound scapes: the ambient loops, random sounds and colour that the world applies to
// areas of a map, in load order ("script/soundscapes.ini", then "script_add/...").
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

struct SoundScape {
    uint16_t id = 0; // low 16 bits of "id"
    std::string name; // the section name
    std::string loopSound;
    std::string loopSoundNight;
    std::vector<std::string> randomSounds; // sound names
    std::vector<float> randomSoundWeights; // same positions as randomSounds
    uint8_t r = 0; // low 8 bits of "r"
    uint8_t g = 0;
    uint8_t b = 0;
};

extern std::vector<SoundScape> soundScapeTable;

namespace InfoHandler {

// Step of load_info: logs "Load sound scapes" / "Loaded sound scapes" around the two files.
// A repeated id is reported once for each earlier sound scape with it; both stay.
void loadSoundScapes();
// The first sound scape with that id, or null.
const SoundScape* getSoundScape(uint16_t id);

} // namespace InfoHandler
