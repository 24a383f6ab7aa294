#pragma once
// Sound definitions: the names by which the game asks for sounds ("collision", a map's
// music), each with its files to choose from, bus, random ranges, attenuation and music
// settings. Filled by the load sequence from "script/sounds.ini", "script_add/sounds.ini"
// and "script/hardcodedsounds.ini"; main thread only.
#include <cstdint>
#include <string>
#include <vector>

struct SoundDefinition {
    std::string name;               // the section name
    std::vector<std::string> files; // resolved content paths of "sound/" + the written names
    float minVol = 1.0f;
    float maxVol = 1.0f;
    std::string bus = "ingame";
    float minFreq = 1.0f;
    float maxFreq = 1.0f;
    float atnFactor1 = 1.0f;
    float atnFactor2 = 0.0f;
    float atnFactor3 = 0.0f;
    bool streamFromDisk = false;
    int32_t backgroundMusicTimeMin = 50;
    int32_t backgroundMusicTimeMax = 120;
    bool randomizePosition = false;
    bool combatMusicCanInterrupt = true;
    int32_t lastPick = -1; // index of the file picked last; -1 for none

    // The file to play: empty without files, the one file when there is one, otherwise a
    // random file that differs from the one picked last.
    std::string pickRandomFile();
};

// Every definition in load order; a name may occur more than once (the first one answers).
extern std::vector<SoundDefinition> soundDefinitions;

namespace InfoHandler {
// Appends one definition per section of the ini file at the (already resolved) path.
void loadSoundFile(const std::string& path);
// The first definition of that name; none (logged) when there is none.
SoundDefinition* getSound(const std::string& name);
} // namespace InfoHandler
